// SPDX-License-Identifier: GPL-3.0-or-later
#include "WrittenDeepPixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each deep channel's high byte is what it rounds to (its low byte is below 0x80), so
// the pixel rounds to the working colour it was made from.
constexpr QRgba64 Deep = QRgba64::fromRgba64(0x1234, 0x3456, 0x5678, 0xFFFF);
// 0x1234 is 4660, and 4660 / 257 = 18.13 rounds to 18, which is 0x12; green and blue work out the
// same way to 0x34 and 0x56.
constexpr QRgb DeepRounded = 0xFF123456;
// Differs from DeepRounded in every colour channel, as if the pixel had been painted over.
constexpr QRgb Other = 0xFF808080;

QImage workingOf(const std::vector<QRgb> &colours, QImage::Format format = QImage::Format_RGB32)
{
    QImage working(int(colours.size()), 1, format);
    // RGB32 and ARGB32 both store one QRgb per pixel, so the cast fits either; a format of another
    // depth would not work here.
    for (size_t x = 0; x < colours.size(); ++x)
        reinterpret_cast<QRgb *>(working.scanLine(0))[x] = colours[x];
    return working;
}

QImage deepOf(const std::vector<QRgba64> &pixels)
{
    QImage deep(int(pixels.size()), 1, QImage::Format_RGBA64);
    for (size_t x = 0; x < pixels.size(); ++x)
        reinterpret_cast<QRgba64 *>(deep.scanLine(0))[x] = pixels[x];
    return deep;
}

// Grey deep pictures hold one level per pixel and no alpha, so the written pixel has to be opaque.
QImage greyDeepOf(const std::vector<quint16> &levels)
{
    QImage deep(int(levels.size()), 1, QImage::Format_Grayscale16);
    for (size_t x = 0; x < levels.size(); ++x)
        reinterpret_cast<quint16 *>(deep.scanLine(0))[x] = levels[x];
    return deep;
}

struct Case
{
    const char *name;
    // Functions, so the images are built when the test runs and not while the table is
    // initialised.
    std::function<QImage()> working;
    std::function<QImage()> deep;
    // Its length is also the expected width, which has to be that of the working picture even
    // where the deep one differs.
    std::vector<QRgba64> written;
};

void PrintTo(const Case &row, std::ostream *out)
{
    *out << row.name;
}

// Gives the channels as decimal text, so a failed comparison shows all four values.
std::string channels(QRgba64 pixel)
{
    return std::to_string(pixel.red()) + "/" + std::to_string(pixel.green()) + "/" + std::to_string(pixel.blue()) + "/"
        + std::to_string(pixel.alpha());
}

class WrittenDeepPixelsRule : public ::testing::TestWithParam<Case>
{ };

TEST_P(WrittenDeepPixelsRule, KeepsTheDeepPixelOnlyWhereItStillRoundsToTheWorkingColour)
{
    const WrittenDeepPixels written(GetParam().working(), GetParam().deep());

    // Also protects the read below: readRow fills a buffer that the caller sizes, and this makes
    // the buffer as long as the row.
    ASSERT_EQ(QSize(written.width(), written.height()), QSize(int(GetParam().written.size()), 1));
    std::vector<QRgba64> row(GetParam().written.size());
    written.readRow(0, row.data());
    // Stops at the first pixel that differs, since later ones would add little.
    for (size_t x = 0; x < GetParam().written.size(); ++x)
        ASSERT_EQ(channels(row[x]), channels(GetParam().written[x])) << "first difference at (" << x << ", 0)";
}

// A working colour that wins is widened by repeating its byte, so 0x80 becomes 0x8080. In the
// alpha row the three colours still round to the working ones, but 0x7F00 rounds to 0x7F and not
// 0x80, so the whole pixel comes from the working colour. With deep pixels of another size none
// are used, although the first one would match.
const Case Cases[] = {
    {"DeepPixelThatStillRoundsToTheColour",
     [] { return workingOf({DeepRounded}); },
     [] { return deepOf({Deep}); },
     {Deep}},
    {"DeepPixelTheWorkingColourNoLongerShows",
     [] { return workingOf({Other}); },
     [] { return deepOf({Deep}); },
     {QRgba64::fromArgb32(Other)}},
    {"OnePixelReplacedBesideOneKept",
     [] { return workingOf({Other, DeepRounded}); },
     [] { return deepOf({Deep, Deep}); },
     {QRgba64::fromArgb32(Other), Deep}},
    {"GreyDeepPixelRepeatedIntoEveryChannel",
     [] { return workingOf({0xFF121212, Other}); },
     [] { return greyDeepOf({0x1234, 0x1234}); },
     {QRgba64::fromRgba64(0x1234, 0x1234, 0x1234, 0xFFFF), QRgba64::fromArgb32(Other)}},
    {"DeepAlphaThatRoundsToAnotherAlpha",
     [] { return workingOf({0x80123456}, QImage::Format_ARGB32); },
     [] { return deepOf({QRgba64::fromRgba64(0x1234, 0x3456, 0x5678, 0x7F00)}); },
     {QRgba64::fromArgb32(0x80123456)}},
    {"DeepPixelsOfAnotherSize",
     [] { return workingOf({DeepRounded}); },
     [] { return deepOf({Deep, Deep}); },
     {QRgba64::fromArgb32(DeepRounded)}},
    {"NoDeepPixels",
     [] { return workingOf({DeepRounded}); },
     [] { return QImage(); },
     {QRgba64::fromArgb32(DeepRounded)}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, WrittenDeepPixelsRule, ::testing::ValuesIn(Cases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
