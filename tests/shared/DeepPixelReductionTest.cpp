// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepPixelReduction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Checks how reducedToEightBits rounds pictures with sixteen bits a channel, on pictures of a
// single pixel. Each table row gives a function that builds the deep picture, the alpha flag
// passed along with it and the colour expected back; the flag also decides which working format
// the test expects.
QImage onePixel(QRgba64 pixel)
{
    QImage deep(1, 1, QImage::Format_RGBA64);
    reinterpret_cast<QRgba64 *>(deep.scanLine(0))[0] = pixel;
    return deep;
}

QImage oneGreyPixel(quint16 level)
{
    QImage deep(1, 1, QImage::Format_Grayscale16);
    reinterpret_cast<quint16 *>(deep.scanLine(0))[0] = level;
    return deep;
}

struct Reduction
{
    const char *name;
    // A function, so the image is built when the test runs and not while the table is initialised.
    std::function<QImage()> deep;
    bool hasAlpha;
    QRgb working;
};

// GoogleTest finds this by argument-dependent lookup and names the row in its messages instead of
// dumping its bytes.
void PrintTo(const Reduction &row, std::ostream *out)
{
    *out << row.name;
}

class DeepPixelReduction : public ::testing::TestWithParam<Reduction>
{ };

// 0x1280 is 18.43 eight-bit levels and 0x12A0 18.55: each goes to its nearest level.
TEST_P(DeepPixelReduction, GivesTheNearestEightBitColourInTheWorkingFormat)
{
    const QImage working = reducedToEightBits(GetParam().deep(), GetParam().hasAlpha);

    EXPECT_EQ(working.format(), GetParam().hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    ASSERT_EQ(working.size(), QSize(1, 1));
    // Compared as hexadecimal text, so a failure shows the channels as in the table.
    EXPECT_EQ(QString::number(working.pixel(0, 0), 16), QString::number(GetParam().working, 16));
}

// A level is 257 sixteen-bit steps: alpha 0x7F00 is 32512, and 32512 / 257 = 126.51 goes to 127,
// which is 0x7F.
const Reduction Reductions[] = {
    {"BelowHalfALevelRoundsDown", [] { return onePixel(QRgba64::fromRgba64(0x1280, 0x1280, 0x1280, 0xFFFF)); }, false,
     0xFF121212},
    {"AboveHalfALevelRoundsUp", [] { return onePixel(QRgba64::fromRgba64(0x12A0, 0x12A0, 0x12A0, 0xFFFF)); }, false,
     0xFF131313},
    {"EachChannelOnItsOwn", [] { return onePixel(QRgba64::fromRgba64(0x0000, 0x8080, 0xFEFE, 0xFFFF)); }, false,
     0xFF0080FE},
    {"AlphaRoundedLikeTheColours", [] { return onePixel(QRgba64::fromRgba64(0x12A0, 0x3456, 0x5678, 0x7F00)); }, true,
     0x7F133456},
    {"GreyRepeatedIntoEveryChannel", [] { return oneGreyPixel(0x12A0); }, false, 0xFF131313},
};

INSTANTIATE_TEST_SUITE_P(Pixels, DeepPixelReduction, ::testing::ValuesIn(Reductions),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
