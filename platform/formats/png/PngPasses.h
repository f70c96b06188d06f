// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// Where an interlaced PNG's seven passes (Adam7) take their pixels from: every dx-th
// pixel from x0 in every dy-th row from y0. A picture that is not interlaced is one pass.
struct PngPass
{
    int x0, y0, dx, dy;

    int width(int pictureWidth) const { return pictureWidth > x0 ? (pictureWidth - x0 + dx - 1) / dx : 0; }
    // A pass with no pixels in its rows has no rows at all.
    int height(int pictureWidth, int pictureHeight) const
    {
        return width(pictureWidth) == 0 || pictureHeight <= y0 ? 0 : (pictureHeight - y0 + dy - 1) / dy;
    }
};

inline QList<PngPass> pngPasses(bool interlaced)
{
    if (!interlaced)
        return {{0, 0, 1, 1}};
    return {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
}
