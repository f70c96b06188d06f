// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <QByteArray>
#include <QString>

#include <span>

// Every format Vorlix reads and writes, each through its own codec.
std::span<const PictureCodec *const> pictureCodecs();

// The codec whose signature the file's first bytes carry; null for any other file.
const PictureCodec *codecRecognising(const QByteArray &head);

// The codec of a readable format (not Unknown).
const PictureCodec &codecFor(PictureFormat format);

// The format the file's first bytes show; Unknown when no codec recognises them.
PictureFormat sniffPictureFormat(const QByteArray &data);

// True for a file too short to show its format whose bytes begin as one of the
// formats above does: the start of a picture that was cut short, not another kind of file.
bool isCutBeforeItsFormatShows(const QByteArray &data);

// The readable formats' names, for the message that refuses any other file: "BMP, PNG, ...".
QString readableFormatNames();
