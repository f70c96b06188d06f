// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StripTasks.h"

#include <cstdio>
#include <jpeglib.h>

#include <vector>

// A run of whole iMCU rows (8 rows of blocks times the largest vertical sampling): the
// pieces a picture is cut into so that neither padding nor a sampling filter of
// libjpeg's reaches from one piece into the next.
struct JpegStrip
{
    int firstRow = 0; // in iMCU rows
    int endRow = 0;
};

// Enough strips that a thread slowed by the rest of the system leaves little behind
// it, few enough that setting up each strip's compressors stays small beside its work.
inline constexpr unsigned JpegStripsPerThread = 4;

// Pixel rows in one iMCU row once the components' sampling is set.
int jpegRowsPerStripRow(const jpeg_component_info *components, int count);

// The iMCU rows of height pixel rows, in order, cut into wanted strips of nearly equal
// size, or into one strip a row when there are fewer rows.
std::vector<JpegStrip> jpegStrips(JDIMENSION height, int rowsPerStripRow, unsigned wanted);
