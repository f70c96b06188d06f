// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"

// Turns a working image back into the kind of picture it was read as. Exact for every
// colour the picture already had, which is all the swirl ever writes.
QImage restoreKind(const QImage &working, const PictureKind &kind);

// Each pixel's index in the palette, a byte a pixel, for a writer that packs the
// indexes itself.
QImage paletteIndexes(const QImage &working, const QList<QRgb> &palette);
