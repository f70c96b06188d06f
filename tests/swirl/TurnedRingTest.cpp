// SPDX-License-Identifier: GPL-3.0-or-later
#include "TurnedRing.h"
#include "LiteralSwirl.h"
#include "SwirlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

namespace {

struct Sweep
{
    const char *name;
    int width;
    int height;
    double v;
};

class TurnedRingSweep : public ::testing::TestWithParam<Sweep>
{ };

int nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Every sample of every ring, against the literal walk's own cosines and sines: the
// estimate stays within the ring's slack of the literal position, and the landing is
// the literal one rounded. The first sample that breaks either is named.
TEST_P(TurnedRingSweep, EverySampleLandsWhereTheLiteralWalkPutsIt)
{
    const Sweep sweep = GetParam();
    const SwirlGeometry g = SwirlGeometry::of(float(sweep.width), float(sweep.height), sweep.v);
    std::optional<TurnedRing> ring;
    std::string firstFault;
    long samples = 0;
    double widest = 0; // the largest share of its slack that any estimate used
    forEachLiteralSample(sweep.width, sweep.height, sweep.v, [&](const LiteralSample &s) {
        ++samples;
        if (!ring || ring->r() != s.r)
            ring.emplace(s.r, s.rot, g);
        if (!firstFault.empty())
            return;
        if (ring->rot() != s.rot) {
            firstFault = "ring r " + std::to_string(s.r) + " is turned otherwise than the literal walk's";
            return;
        }
        const double cosT = std::cos(s.t), sinT = std::sin(s.t);
        const TurnedRing::Position estimate = ring->estimate(cosT, sinT);
        const TurnedRing::Landing landing = ring->landing(s.t, cosT, sinT);
        const double off = std::max(std::fabs(estimate.x - s.xd), std::fabs(estimate.y - s.yd));
        widest = std::max(widest, off / ring->slack());
        if (off > ring->slack() || landing.x != nearest(s.xd) || landing.y != nearest(s.yd)) {
            std::ostringstream out;
            out.precision(17);
            out << "ring r " << s.r << " rot " << s.rot << ", sample t " << s.t << ": literal (" << s.xd << ", " << s.yd
                << ") lands on (" << nearest(s.xd) << ", " << nearest(s.yd) << "); estimate (" << estimate.x << ", "
                << estimate.y << ") with slack " << ring->slack() << " lands on (" << landing.x << ", " << landing.y
                << ")";
            firstFault = out.str();
        }
    });
    EXPECT_EQ(firstFault, "");
    EXPECT_GE(samples, long(std::floor(10 * g.r0)) * 629) << "the sweep covered every ring";
    RecordProperty("largest_share_of_slack", std::to_string(widest));
}

INSTANTIATE_TEST_SUITE_P(Pictures, TurnedRingSweep,
                         ::testing::Values(Sweep{"Photo12MpTwist90", 4000, 3000, 90},
                                           Sweep{"Photo12MpTwistMinus100", 4000, 3000, -100},
                                           Sweep{"Photo12MpTwist100", 4000, 3000, 100},
                                           Sweep{"Photo12MpTwist1", 4000, 3000, 1},
                                           Sweep{"Tall12MpOddWidthTwistMinus37", 3001, 4000, -37},
                                           // Untwisted, the first sample of every ring lands
                                           // exactly on cy = 432.5, a tie that goes to 432.
                                           Sweep{"OddHeightUntwistedTies", 1155, 865, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A position exactly on a half is where the estimate cannot decide: the library's
// answer, rounded to the even neighbour, is taken there.
TEST(TurnedRing, ExactHalvesGoToTheEvenNeighbour)
{
    const SwirlGeometry g = SwirlGeometry::of(5, 5, 0);
    ASSERT_EQ(g.cx, 2.5);
    const TurnedRing ring(1.0, 0.0, g);
    const TurnedRing::Landing landing = ring.landing(0, 1, 0);
    EXPECT_EQ(landing.x, 4) << "3.5 rounds to 4";
    EXPECT_EQ(landing.y, 2) << "2.5 rounds to 2";
}

} // namespace
