// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SwirlGeometry.h"

#include <cmath>

// One ring of the walk, radius r turned by rot, and where each of its samples lands:
// round(cos(rot + t) x r + cx) and round(sin(rot + t) x r + cy), bit for bit as with
// the library's cosine and sine of the rounded sum, but almost always without them.
// cos(rot + t) and sin(rot + t) come from the angle-sum identities over the ring's
// turn and the sample's angle, whose cosines and sines are known ahead; that is off
// from the library's answer by a few units in the last place, and only a position
// within that error of a rounding boundary is worked out again with the library.
class TurnedRing
{
public:
    TurnedRing(double r, double rot, const SwirlGeometry &g);

    double r() const { return m_r; }
    double rot() const { return m_rot; }

    struct Landing
    {
        int x;
        int y;
    };
    // The sample at angle t, whose library cosine and sine are cosT and sinT.
    Landing landing(double t, double cosT, double sinT) const
    {
        const Position p = estimate(cosT, sinT);
        return {nearestOr(p.x, [&] { return std::cos(m_rot + t) * m_r + m_cx; }),
                nearestOr(p.y, [&] { return std::sin(m_rot + t) * m_r + m_cy; })};
    }

    struct Position
    {
        double x;
        double y;
    };
    // Where the identities put the sample, before rounding; never farther than slack()
    // from where the library's cosine and sine put it.
    Position estimate(double cosT, double sinT) const
    {
        return {(m_cosRot * cosT - m_sinRot * sinT) * m_r + m_cx, (m_sinRot * cosT + m_cosRot * sinT) * m_r + m_cy};
    }
    double slack() const { return m_slack; }

private:
    template<class Exact> int nearestOr(double estimate, Exact exact) const
    {
        // Adding and taking away 1.5 x 2^52 rounds to a whole number, inline where
        // nearbyint is a library call; the estimate is then far enough from a half
        // that how ties go does not matter.
        constexpr double Rounder = 6755399441055744.0;
        const double nearest = (estimate + Rounder) - Rounder;
        if (std::fabs(estimate - nearest) < 0.5 - m_slack)
            return static_cast<int>(nearest);
        return roundToPixel(exact());
    }

    double m_r;
    double m_rot;
    double m_cosRot;
    double m_sinRot;
    double m_cx;
    double m_cy;
    double m_slack;
};
