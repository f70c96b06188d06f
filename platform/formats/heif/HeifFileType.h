// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// The brands of a file's leading 'ftyp' box: its major brand first, then the
// compatible ones, as far as the file holds them. Empty when the file does not begin
// with an 'ftyp' box.
QList<QByteArray> fileTypeBrands(const QByteArray &head);

// Whether head is too short to show its brands but begins as an 'ftyp' box does: a
// HEIF file cut short.
bool startsAsFileTypeBox(const QByteArray &head);

// Brands that say the file holds a still picture coded with HEVC or AV1.
bool namesHeifPicture(const QList<QByteArray> &brands);

// Brands that say the file holds an image sequence: a burst or an animation, whose
// frames after the first would be lost.
bool namesImageSequence(const QList<QByteArray> &brands);
