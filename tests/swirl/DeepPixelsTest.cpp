// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepPixels.h"
#include "LiteralSwirl.h"
#include "PixelCompare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sixteen bits a channel with high and low bytes that vary independently from pixel
// to pixel, so a pixel whose halves came from two different places shows.
QImage deepPicture(int width, int height, QImage::Format format)
{
    // The new image starts uninitialised; both branches below write every pixel.
    QImage deep(width, height, format);
    if (format == QImage::Format_Grayscale16) {
        // At width 40, pixel (3, 1) has high byte 43 and low byte 111 + 11 = 122, so the sample is
        // 0x2B7A. The remainder by 251 keeps the high byte within 250, so the shifted value fits
        // sixteen bits.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<quint16 *>(deep.scanLine(y))[x]
                    = quint16(((y * width + x) % 251) << 8 | (x * 37 + y * 11) % 256);
        return deep;
    }
    const QImage high = distinctPicture(width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb h = high.pixel(x, y);
            // The low byte is altered differently for each channel, so swapped channels show as
            // well. At (1, 2) it is 37 + 22 = 0x3B, giving red 0x3B, green 0xC4, blue 0x61 and
            // alpha 0x9E.
            const int low = (x * 37 + y * 11) % 256;
            deep.setPixelColor(x, y,
                               QColor(QRgba64::fromRgba64(
                                   quint16(qRed(h) << 8 | low), quint16(qGreen(h) << 8 | (255 - low)),
                                   quint16(qBlue(h) << 8 | (low ^ 0x5A)), quint16(qAlpha(h) << 8 | (low ^ 0xA5)))));
        }
    return deep;
}

// One byte of every channel as an eight-bit picture: 8 for the high bytes, 0 for the low.
QImage byteOf(const QImage &deep, int shift)
{
    // A common layout lets one loop read both formats: grey arrives as three equal colour channels
    // with full alpha.
    const QImage rgba = deep.convertToFormat(QImage::Format_RGBA64);
    // The format must not be premultiplied: a low byte used as alpha can be small or zero, and
    // scaling by it would destroy the colour bytes under test.
    QImage bytes(deep.size(), QImage::Format_ARGB32);
    for (int y = 0; y < rgba.height(); ++y) {
        const QRgba64 *row = reinterpret_cast<const QRgba64 *>(rgba.constScanLine(y));
        // A channel of 0x2B7A gives 0x2B with shift 8 and 0x7A with shift 0.
        for (int x = 0; x < rgba.width(); ++x)
            bytes.setPixel(x, y,
                           qRgba(row[x].red() >> shift & 0xFF, row[x].green() >> shift & 0xFF,
                                 row[x].blue() >> shift & 0xFF, row[x].alpha() >> shift & 0xFF));
    }
    return bytes;
}

struct Shape
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must differ between rows.
    const char *name;
    int width;
    int height;
    QImage::Format format;
};

const Shape Shapes[] = {
    {"Square", 40, 40, QImage::Format_RGBA64},
    {"Wide", 61, 37, QImage::Format_RGBA64},
    {"Tall", 37, 61, QImage::Format_RGBA64},
    {"TallerByThree", 40, 43, QImage::Format_RGBA64},
    {"GreySquare", 40, 40, QImage::Format_Grayscale16},
    {"GreyWide", 53, 30, QImage::Format_Grayscale16},
};
const double Values[] = {-100, -37, 25, 100};

class DeepPixelsAgainstOracle : public ::testing::TestWithParam<std::tuple<Shape, double>>
{ };

TEST_P(DeepPixelsAgainstOracle, ReducedToEightBitsIsTheSwirlOfTheReducedPicture)
{
    const auto [shape, v] = GetParam();
    const QImage deep = deepPicture(shape.width, shape.height, shape.format);
    const QImage reduced = deep.convertToFormat(QImage::Format_ARGB32);
    // A swirl that moves whole pixels without blending gives the same picture whether the
    // reduction to eight bits comes before or after it, so the eight-bit oracle can judge the deep
    // result.
    EXPECT_TRUE(samePixels(swirlDeepPixels(deep, v).convertToFormat(QImage::Format_ARGB32), literalSwirl(reduced, v)));
}

TEST_P(DeepPixelsAgainstOracle, BothBytesOfEveryChannelTravelTogether)
{
    const auto [shape, v] = GetParam();
    const QImage deep = deepPicture(shape.width, shape.height, shape.format);
    const QImage swirled = swirlDeepPixels(deep, v);
    // Checked separately because byteOf converts to RGBA64 and would hide a changed format from
    // the two comparisons below.
    EXPECT_EQ(swirled.format(), deep.format());
    // The oracle takes eight-bit pictures, so each half is swirled on its own. A sample 0x2B7A
    // that arrived as 0x2B7B would pass the high half and fail the low one.
    EXPECT_TRUE(samePixels(byteOf(swirled, 8), literalSwirl(byteOf(deep, 8), v)));
    EXPECT_TRUE(samePixels(byteOf(swirled, 0), literalSwirl(byteOf(deep, 0), v)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepPixelsAgainstOracle,
                         ::testing::Combine(::testing::ValuesIn(Shapes), ::testing::ValuesIn(Values)),
                         [](const auto &info) {
                             // Test names cannot hold a minus sign, so Square at -37 becomes
                             // Square_minus37. The cast drops fractions: adding 25.5 beside 25
                             // would make two equal names.
                             const double v = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + (v < 0 ? "_minus" : "_")
                                 + std::to_string(static_cast<int>(std::abs(v)));
                         });

TEST(DeepPixels, ValueZeroGivesThePictureBack)
{
    for (const QImage::Format format : {QImage::Format_RGBA64, QImage::Format_Grayscale16}) {
        const QImage deep = deepPicture(45, 38, format);
        // QImage's comparison covers the format as well as the full sixteen-bit samples.
        EXPECT_EQ(swirlDeepPixels(deep, 0), deep);
    }
}

} // namespace
