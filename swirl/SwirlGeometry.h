// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// The twist value runs from -100 to +100; positive turns clockwise on screen.
inline constexpr double MinTwist = -100;
inline constexpr double MaxTwist = 100;

// Samples on a ring run from angle 0 while the angle stays at or below this bound:
// the product 3.1415 x 2 (not 2 pi), which gives 629 samples 0.01 radian apart.
inline constexpr double SampleAngleEnd = 3.1415 * 2;
// Rings are 0.1 pixel apart, walked from the rim inward.
inline constexpr double RingStep = -0.1;

// Where the swirl of a W x H picture is centred, how far it reaches and how fast it turns.
struct SwirlGeometry
{
    double cx = 0; // centre
    double cy = 0;
    int d = 0; // how far r0 falls short of cy when the picture is taller than wide
    double r0 = 0; // radius of the outermost ring
    double R = 0; // the larger half-dimension
    double s = 0; // turn added per ring
    double dt = 0; // angle between samples

    static SwirlGeometry of(float W, float H, double angle);
};

// Rounding to whole pixels: to nearest, an exact half to the even neighbour. Inline,
// since the walk rounds four coordinates a sample.
inline int roundToPixel(double value)
{
    return static_cast<int>(std::nearbyint(value));
}
