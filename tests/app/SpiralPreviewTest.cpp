// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpiralPreview.h"
#include "LiteralSwirl.h"
#include "PixelCompare.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Holds the spiral that drawSpiral() paints against the one from literalSpiral(). In large boxes
// the twist -v is drawn and compared with the reference for v turned upside down, leaving out the
// pixels where rounding may break the symmetry. In tiny boxes both draw the same twist and must
// match exactly, though most of the spiral lies outside.
QImage productionSpiral(int w, int h, double v)
{
    QImage white(w, h, QImage::Format_RGB32);
    white.fill(Qt::white);
    Surface box(white);
    drawSpiral(box, static_cast<float>(w), static_cast<float>(h), v);
    return box.image();
}

// Row 0 would need row h, which does not exist, so it stays white. With a height of 250, row 1
// takes row 249 and row 125 takes itself.
QImage mirroredTopToBottom(const QImage &image)
{
    // About the centre line y = h / 2: pixel row y sits where row h - y was.
    QImage mirrored(image.size(), QImage::Format_ARGB32);
    mirrored.fill(Qt::white);
    for (int y = 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mirrored.setPixel(x, y, image.pixel(x, image.height() - y));
    return mirrored;
}

// The pixels a mirrored arm point lands on either side of when it sits on a rounding
// tie: there rounding to even need not be symmetric, so either neighbour may differ.
QSet<std::pair<int, int>> pixelsBesideMirroredTies(int w, int h, double v)
{
    QSet<std::pair<int, int>> pixels;
    // The angle added per step, in radians: a twist of 100 gives 0.01, a twist of 37 gives 0.0037.
    const double cx = w / 2.0, cy = h / 2.0, inc = v / 10000;
    double theta = 0;
    // The radius is a running sum on purpose of matching steps: 0.1 has no exact binary form, so
    // the sum drifts, and whether a last step near zero still runs depends on that drift.
    for (double r = 100; r >= 0; r = r + -0.1) {
        theta = theta + inc;
        const double c = std::cos(theta), s = std::sin(theta);
        // Four points a quarter turn apart, one on each arm; xs[i] and ys[i] belong together.
        const double xs[] = {cx + r * c, cx - r * c, cx - r * s, cx + r * s};
        const double ys[] = {cy + r * s, cy - r * s, cy + r * c, cy - r * c};
        for (int i = 0; i < 4; ++i) {
            const double mirroredY = h - ys[i];
            // A tie is a fraction within 1e-9 of one half. In a box 241 high, y = 12.5 rounds to
            // row 12, but its mirror 228.5 rounds to row 228, which mirrors back to row 13; so
            // both rows around the tie are let off.
            if (std::abs(mirroredY - std::floor(mirroredY) - 0.5) < 1e-9) {
                // The mirroring leaves x alone, so it rounds the same way on both sides and one
                // column is enough.
                const int x = static_cast<int>(std::nearbyint(xs[i]));
                pixels.insert({x, static_cast<int>(std::floor(mirroredY))});
                pixels.insert({x, static_cast<int>(std::floor(mirroredY)) + 1});
            }
        }
    }
    return pixels;
}

struct MirrorCase
{
    const char *name;
    int width;
    int height;
    double v;
};

// Failures name the row, not its bytes.
void PrintTo(const MirrorCase &row, std::ostream *out)
{
    *out << row.name;
}

class SpiralMirror : public ::testing::TestWithParam<MirrorCase>
{ };

// The boxes are large enough that no arm reaches an edge, so nothing is clipped on
// one side only.
TEST_P(SpiralMirror, OppositeTwistsMirrorAboutTheHorizontalCentreLineExceptOnTies)
{
    const MirrorCase row = GetParam();
    const QImage negative = productionSpiral(row.width, row.height, -row.v);
    const QImage expected = mirroredTopToBottom(literalSpiral(row.width, row.height, row.v));
    const QSet<std::pair<int, int>> tiePixels = pixelsBesideMirroredTies(row.width, row.height, row.v);
    int blackPixels = 0;
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x) {
            // Sets the alpha byte of the drawn pixel, so that the comparison is about colour
            // alone.
            const QRgb got = negative.pixel(x, y) | 0xFF000000u, want = expected.pixel(x, y);
            blackPixels += got == qRgb(0, 0, 0);
            if (got != want && !tiePixels.contains({x, y}))
                FAIL() << "first difference off a tie at (" << x << ", " << y << "): got #" << std::hex << got
                       << ", expected #" << want;
        }
    // Two blank images would also agree; this makes sure that a spiral was drawn.
    EXPECT_GT(blackPixels, 400);
}

// The arms start 100 pixels from the centre. The shortest side here, 230, leaves 115 on either
// side of it.
INSTANTIATE_TEST_SUITE_P(Boxes, SpiralMirror,
                         ::testing::Values(MirrorCase{"EvenBoxTwistOne", 250, 250, 1},
                                           MirrorCase{"EvenBoxTwist37", 250, 250, 37},
                                           MirrorCase{"OddBoxTwist37", 251, 241, 37},
                                           MirrorCase{"OddBoxFullTwist", 251, 241, 100},
                                           MirrorCase{"WideBoxFullTwist", 300, 230, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TinyBox
{
    const char *name;
    int width;
    int height;
};

// Failures name the row, not its bytes.
void PrintTo(const TinyBox &row, std::ostream *out)
{
    *out << row.name;
}

class SpiralInTinyBox : public ::testing::TestWithParam<TinyBox>
{ };

TEST_P(SpiralInTinyBox, DropsEveryPointOutsideTheBox)
{
    const TinyBox box = GetParam();
    for (double v : {-100.0, 0.0, 63.0})
        EXPECT_TRUE(samePixels(productionSpiral(box.width, box.height, v), literalSpiral(box.width, box.height, v)))
            << "twist " << v;
}

// A QImage of 0 by 0 is a null image, so the first row draws with no pixels to write to at all.
INSTANTIATE_TEST_SUITE_P(Boxes, SpiralInTinyBox,
                         ::testing::Values(TinyBox{"Empty", 0, 0}, TinyBox{"OnePixel", 1, 1},
                                           TinyBox{"ThreeByTwo", 3, 2}, TinyBox{"Strip", 40, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
