// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifFiles.h"
#include "OkRoundTrip.h"
#include "PixelCompare.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr int PatchSide = 16;
constexpr int PatchColumns = 8, PatchRows = 4;

// Flat patches of saturated, pale, dark and grey colours, where a wrong luma weight,
// range or chroma offset in the conversion to YCbCr moves a colour by many levels.
QImage colourPatches(bool alpha)
{
    QImage picture(PatchColumns * PatchSide, PatchRows * PatchSide, QImage::Format_RGBA64);
    for (int row = 0; row < PatchRows; ++row) {
        for (int column = 0; column < PatchColumns; ++column) {
            // Rows of saturated, pale and dark colours, each channel on or off by the
            // column's bits, then a row of greys.
            const auto level = [&](int bit) {
                const int on = column >> bit & 1;
                const int levels[PatchRows] = {on * 0xFFFF, 0x4000 + on * 0xA000, on * 0x6000, column * 0x2000};
                return quint16(levels[row]);
            };
            const QRgba64 colour = QRgba64::fromRgba64(level(0), level(1), level(2), alpha ? 0xC000 : 0xFFFF);
            for (int y = row * PatchSide; y < (row + 1) * PatchSide; ++y)
                for (int x = column * PatchSide; x < (column + 1) * PatchSide; ++x)
                    reinterpret_cast<QRgba64 *>(picture.scanLine(y))[x] = colour;
        }
    }
    return picture;
}

// Each patch's middle pixel, away from the coding's ringing at its edges.
QImage patchMiddles(const QImage &picture)
{
    QImage middles(PatchColumns, PatchRows, QImage::Format_ARGB32);
    for (int row = 0; row < PatchRows; ++row)
        for (int column = 0; column < PatchColumns; ++column)
            middles.setPixel(column, row,
                             picture.pixel(column * PatchSide + PatchSide / 2, row * PatchSide + PatchSide / 2));
    return middles;
}

struct ColourRow
{
    const char *name;
    HeifRecipe recipe;
};

std::ostream &operator<<(std::ostream &out, const ColourRow &row)
{
    return out << row.name;
}

HeifRecipe described(bool avif, int matrix, bool fullRange, int bitDepth, const char *chroma, bool alpha = false)
{
    HeifRecipe recipe;
    recipe.avif = avif, recipe.matrix = matrix, recipe.fullRange = fullRange, recipe.bitDepth = bitDepth;
    recipe.chroma = chroma, recipe.alpha = alpha, recipe.quality = 90;
    return recipe;
}

const ColourRow colourRows[] = {
    {"HeicBt709Full8Bit420", described(false, 1, true, 8, "420")},
    {"HeicBt601Limited8Bit420", described(false, 6, false, 8, "420")},
    {"HeicSmpte240mFull8Bit444", described(false, 7, true, 8, "444")},
    {"AvifBt470bgFull8Bit422", described(true, 5, true, 8, "422")},
    {"AvifFccLimited10Bit420", described(true, 4, false, 10, "420")},
    {"AvifBt2020Limited10Bit422WithAlpha", described(true, 9, false, 10, "422", true)},
    {"AvifBt2020Full12Bit444", described(true, 9, true, 12, "444")},
};

class HeifColours : public ::testing::TestWithParam<ColourRow>
{ };

// Saved again unswirled, every patch keeps the colour it was read as: the planes the
// writer makes say each colour as libheif's own conversion, which wrote the file, did.
TEST_P(HeifColours, FlatPatchesKeepTheirColours)
{
    const HeifRecipe &recipe = GetParam().recipe;
    const QByteArray file = heifFile(colourPatches(recipe.alpha), recipe);
    const QImage before = decodedPixels(file), after = decodedPixels(savedAfterOk(file, 0));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(samePixels(patchMiddles(after), patchMiddles(before), 2));
}

INSTANTIATE_TEST_SUITE_P(Heif, HeifColours, ::testing::ValuesIn(colourRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
