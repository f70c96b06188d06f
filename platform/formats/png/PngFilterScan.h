// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PngChunks.h"

// True when every row of the pixel data is stored with filter type 0 (none). Reads
// the IDAT chunks' stream only as far as the first filtered row, which for most files
// is the first. The data is libpng's to judge: anything it cannot follow gives false.
bool isStoredUnfiltered(const QList<PngChunkView> &chunks, int width, int height, int bitsPerPixel, bool interlaced);
