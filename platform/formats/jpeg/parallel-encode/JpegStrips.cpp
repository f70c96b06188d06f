// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegStrips.h"

#include <algorithm>

// Sizes and cuts the strips: callers pass the first function's pixel-row count to the second as
// its divisor.
int jpegRowsPerStripRow(const jpeg_component_info *components, int count)
{
    int tallest = 1;
    for (int c = 0; c < count; ++c)
        tallest = std::max(tallest, components[c].v_samp_factor);
    return DCTSIZE * tallest;
}

std::vector<JpegStrip> jpegStrips(JDIMENSION height, int rowsPerStripRow, unsigned wanted)
{
    const long long rows = (static_cast<long long>(height) + rowsPerStripRow - 1) / rowsPerStripRow;
    const long long count = std::clamp<long long>(wanted, 1, std::max(rows, 1LL));
    std::vector<JpegStrip> strips;
    strips.reserve(static_cast<size_t>(count));
    // Neighbours share the same rounded cut, so no row is lost or doubled: 10 rows in 4 strips
    // give 0-2, 2-5, 5-7, 7-10.
    for (long long i = 0; i < count; ++i)
        strips.push_back({static_cast<int>(rows * i / count), static_cast<int>(rows * (i + 1) / count)});
    return strips;
}
