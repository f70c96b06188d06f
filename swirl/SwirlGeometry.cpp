// SPDX-License-Identifier: GPL-3.0-or-later
#include "SwirlGeometry.h"

#include <cmath>
#include <cstdint>

// Fixes the centre, radii and steps from the picture size, with angle entering only s; R is
// divided by, so the size must be above zero.
SwirlGeometry SwirlGeometry::of(float W, float H, double angle)
{
    SwirlGeometry g;
    g.cx = static_cast<double>(W) / 2;
    g.cy = static_cast<double>(H) / 2;
    // For 100 x 151, cy - cx is 25.5, so d is 26 and r0 49.5; a wide or square picture has d 0 and
    // r0 equal to cy.
    g.d = g.cy > g.cx ? static_cast<std::int16_t>(roundToPixel(g.cy - g.cx)) : 0;
    g.r0 = g.cy - g.d;
    g.R = H > W ? static_cast<double>(H) / 2 : static_cast<double>(W) / 2;
    g.s = angle / (g.R * 100);
    g.dt = g.R / (g.R * 100);
    return g;
}
