// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// The sample angles of a ring, 0 onward by dt while at or below SampleAngleEnd, with
// the library's cosine and sine of each: the same on every ring.
struct SampleAngles
{
    std::vector<double> t, cosT, sinT;

    static SampleAngles every(double dt);
};
