// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleAngles.h"

#include "SwirlGeometry.h"

#include <cmath>

// Builds the angles by repeated addition, so each one carries the rounding of those before it, and
// keeps the three vectors index-aligned; dt must be positive for the loop to end.
SampleAngles SampleAngles::every(double dt)
{
    SampleAngles angles;
    for (double angle = 0; angle <= SampleAngleEnd; angle += dt) {
        angles.t.push_back(angle);
        angles.cosT.push_back(std::cos(angle));
        angles.sinT.push_back(std::sin(angle));
    }
    return angles;
}
