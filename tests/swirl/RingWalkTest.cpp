// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingWalk.h"
#include "LiteralSwirl.h"
#include "PixelCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Source and destination both start from the picture, so a pixel that no ring writes should come
// back unchanged. The empty callback discards the radius reported for each ring.
QImage productionSwirl(const QImage &picture, double v)
{
    const Surface source(picture);
    Surface dest(picture);
    RingWalk(source, dest, v).run([](double) { });
    return dest.image();
}

struct Shape
{
    const char *name;
    int width;
    int height;
};

// Each shape is paired with each value below, 45 cases in all, so adding one shape adds five
// tests.
const Shape Shapes[] = {
    {"Square", 40, 40},         {"Wide", 61, 37},         {"Tall", 37, 61},
    {"TallerByThree", 40, 43},  {"TallerByFive", 40, 45}, {"OnePixel", 1, 1},
    {"HorizontalStrip", 30, 1}, {"VerticalStrip", 1, 30}, {"TwoByThree", 2, 3},
};
const double Values[] = {-100, -37, 0, 25, 100};

class RingWalkAgainstOracle : public ::testing::TestWithParam<std::tuple<Shape, double>>
{ };

TEST_P(RingWalkAgainstOracle, EveryPixelMatchesTheLiteralArithmetic)
{
    const auto [shape, v] = GetParam();
    const QImage picture = distinctPicture(shape.width, shape.height);
    EXPECT_TRUE(samePixels(productionSwirl(picture, v), literalSwirl(picture, v)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, RingWalkAgainstOracle,
                         ::testing::Combine(::testing::ValuesIn(Shapes), ::testing::ValuesIn(Values)),
                         [](const auto &info) {
                             // Test names take letters, digits and underscores but no minus sign,
                             // so the sign is spelled out: Wide with -37 becomes Wide_minus37. The
                             // cast drops fractions, so two values differing only there would
                             // clash as duplicate names.
                             const double v = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + (v < 0 ? "_minus" : "_")
                                 + std::to_string(static_cast<int>(std::abs(v)));
                         });

TEST(RingWalk, AlphaTravelsWithTheColour)
{
    const QImage picture = distinctPicture(33, 29, true);
    EXPECT_TRUE(samePixels(productionSwirl(picture, 80), literalSwirl(picture, 80)));
}

// Compared with the picture itself, not the literal swirl, so a mistake shared by both
// implementations would still show.
TEST(RingWalk, ValueZeroGivesThePictureBack)
{
    const QImage picture = distinctPicture(64, 48);
    EXPECT_TRUE(samePixels(productionSwirl(picture, 0), picture));
}

TEST(RingWalk, NothingOutsideTheDiscChanges)
{
    const int w = 50, h = 40;
    const QImage picture = distinctPicture(w, h);
    const QImage swirled = productionSwirl(picture, 100);
    // The disc reaches to the nearer edge: here 20, half the height, around the centre (25, 20).
    const double cx = w / 2.0, cy = h / 2.0, r0 = cy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - cx, y - cy) > r0 + 1) {
                ASSERT_EQ(swirled.pixel(x, y), picture.pixel(x, y)) << "at (" << x << ", " << y << ")";
            }
    // Without this, a walk that wrote nothing at all would pass.
    EXPECT_NE(swirled, picture);
}

// With r0 = 100 the accumulated radius leaves a last ring a hair above zero; with
// r0 = 50 it does not.
TEST(RingWalk, RingCountFollowsTheAccumulatedRadius)
{
    for (const auto &[side, rings] : {std::pair{200, 1001}, std::pair{100, 500}}) {
        const Surface source(QImage(side, side, QImage::Format_RGB32));
        Surface dest(QImage(side, side, QImage::Format_RGB32));
        std::vector<double> radii;
        RingWalk(source, dest, 10).run([&](double r) { radii.push_back(r); });
        // Stops here on a wrong count, since front() and back() on an empty vector are undefined.
        ASSERT_EQ(radii.size(), size_t(rings)) << side << " x " << side;
        EXPECT_EQ(radii.front(), side / 2.0);
        EXPECT_GE(radii.back(), 0.0);
    }
}

struct GeometryCase
{
    const char *name;
    float W, H;
    // In the table d is cy - cx rounded to an integer, or 0 for a wide picture; r0 is cy - d, and
    // R is the larger of cx and cy. For 100 x 103 that gives 51.5 - 2 = 49.5 and R = 51.5.
    int d;
    double r0, R;
};

class SwirlGeometryOf : public ::testing::TestWithParam<GeometryCase>
{ };

TEST_P(SwirlGeometryOf, CentreReachAndTurn)
{
    const GeometryCase c = GetParam();
    const SwirlGeometry g = SwirlGeometry::of(c.W, c.H, 50);
    EXPECT_EQ(g.d, c.d);
    EXPECT_EQ(g.r0, c.r0);
    EXPECT_EQ(g.R, c.R);
    // The 50 is the value passed to of() above; with R = 100, s is 0.005. The comparison is exact,
    // so the order of operations matters.
    EXPECT_EQ(g.s, 50 / (c.R * 100));
    EXPECT_EQ(g.dt, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SwirlGeometryOf,
                         ::testing::Values(GeometryCase{"Square", 200, 200, 0, 100, 100},
                                           GeometryCase{"Wide", 300, 200, 0, 100, 150},
                                           GeometryCase{"Tall", 200, 300, 50, 100, 150},
                                           // cy - cx = 1.5 rounds up to 2, 2.5 rounds down to 2.
                                           GeometryCase{"TallerByThree", 100, 103, 2, 49.5, 51.5},
                                           GeometryCase{"TallerByFive", 100, 105, 2, 50.5, 52.5}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
