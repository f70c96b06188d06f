// SPDX-License-Identifier: GPL-3.0-or-later
#include "TurnedRing.h"

#include <algorithm>
#include <cmath>

// The bound, with u = 2^-53, the unit roundoff, and taking the library's cosine and
// sine to be within 2u of the true values (glibc promises one unit in the last place,
// at most u for values up to 1):
// - rot + t is rounded before the library sees it, by at most u (|rot| + t), and the
//   cosine and sine move no faster than their argument;
// - each of cos rot, sin rot, cos t, sin t carries 2u, so each product carries 4u, plus
//   u for its rounding; the sum or difference of two products adds 2u of its own:
//   12u in all, and the library's answer for the rounded sum another 2u;
// - times r and plus the centre, both positions round twice, the library's and the
//   estimate: u r and u (r + |c|) each, 4u (r + |c|) for the two.
// So the estimate is within u (r (14 + |rot| + t) + 4 (r + |c|)) of the library's
// position. The slack is 32 times that, taken over both centres: still below 10^-9 on
// the largest pictures, so that almost no sample needs the library at all.
TurnedRing::TurnedRing(double r, double rot, const SwirlGeometry &g)
    : m_r(r)
    , m_rot(rot)
    , m_cosRot(std::cos(rot))
    , m_sinRot(std::sin(rot))
    , m_cx(g.cx)
    , m_cy(g.cy)
{
    constexpr double u = 0x1p-53;
    const double centre = std::max(std::fabs(g.cx), std::fabs(g.cy));
    m_slack = 32 * u * (r * (14 + std::fabs(rot) + SampleAngleEnd) + 4 * (r + centre));
}
