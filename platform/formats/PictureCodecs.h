// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <QByteArray>
#include <QString>

#include <span>

// Every format Vorlix reads and writes, each through its own codec. Opens every codec.
std::span<const PictureCodec *const> pictureCodecs();

// The codec of a readable format (not Unknown), opened when it is first asked for.
// Throws CodecUnavailable when its module cannot be opened, std::bad_alloc when there
// is not the memory for it.
const PictureCodec &codecFor(PictureFormat format);

// The format the file's first bytes show; Unknown when no format's signature is there.
// Opens no codec.
PictureFormat sniffPictureFormat(const QByteArray &data);

// True for a file too short to show its format whose bytes begin as one of the
// formats above does: the start of a picture that was cut short, not another kind of file.
bool isCutBeforeItsFormatShows(const QByteArray &data);

// The readable formats' names, for the message that refuses any other file: "BMP, PNG, ...".
QString readableFormatNames();
