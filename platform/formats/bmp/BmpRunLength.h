// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The run-length encodings of Windows bitmaps: 8 or 4 bits a pixel, runs of one index
// (or of two alternating ones, at 4 bits), literal stretches, and escapes that end a
// row, end the bitmap or jump ahead, leaving the pixels passed over out of the file.

// Paints the pixels that the data at start holds into image (ARGB32, rows from the top)
// in the colours of palette, which has an entry for every index the bits can hold;
// pixels the data leaves out keep the colour they had. Returns the position after the
// end-of-bitmap code; throws DecodeFailure(Damaged) when the data ends before it.
qint64 paintRunLength(const QByteArray &file, qint64 start, int bitsPerPixel, const QList<QRgb> &palette, bool topDown,
                      QImage &image);

// The data for indices (Indexed8, rows from the top), in which the pixels that are
// fully transparent in working are left out, as the file they came from left them out.
QByteArray encodeRunLength(const QImage &indices, const QImage &working, int bitsPerPixel, bool topDown);
