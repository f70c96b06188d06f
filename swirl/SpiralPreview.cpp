// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpiralPreview.h"

#include "SwirlGeometry.h"

#include <cmath>

namespace {
// The arms are 100 pixels long whatever the size of the box.
constexpr double ArmLength = 100;
constexpr double TurnDivisor = 10000;
constexpr ColourValue Black = 0;
} // namespace

void drawSpiral(Surface &box, float scaleWidth, float scaleHeight, double angle)
{
    const double cx = static_cast<double>(scaleWidth) / 2;
    const double cy = static_cast<double>(scaleHeight) / 2;
    // At twist 100 this is 0.01 radian a step; about 1000 steps of 0.1 pixel then turn the inner
    // end by some 10 radians.
    const double inc = angle / TurnDivisor;
    double theta = 0;
    for (double r = ArmLength; r >= 0; r += RingStep) {
        // Added before the first point is drawn, so even the outer tips are turned by one step.
        theta += inc;
        const double c = std::cos(theta), s = std::sin(theta);
        // The four points are one offset turned by quarter turns, so a single cosine and sine
        // serve all arms.
        SetPixelV(box, roundToPixel(cx + r * c), roundToPixel(cy + r * s), Black);
        SetPixelV(box, roundToPixel(cx - r * c), roundToPixel(cy - r * s), Black);
        SetPixelV(box, roundToPixel(cx - r * s), roundToPixel(cy + r * c), Black);
        SetPixelV(box, roundToPixel(cx + r * s), roundToPixel(cy - r * c), Black);
    }
}
