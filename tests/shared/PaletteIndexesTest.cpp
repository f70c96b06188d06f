// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureKindConversion.h"

#include <gtest/gtest.h>

namespace {

// A colour the palette holds twice takes its first entry; one it lacks (the hidden
// colour of a fully transparent pixel) the closest.
TEST(PaletteIndexes, AreEachColoursFirstEntryOrTheClosest)
{
    const QList<QRgb> palette{qRgba(0, 0, 0, 0), qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(200, 10, 10)};
    QImage working(4, 1, QImage::Format_ARGB32);
    working.setPixel(0, 0, qRgb(10, 200, 10));
    working.setPixel(1, 0, qRgb(200, 10, 10));
    working.setPixel(2, 0, qRgba(0, 0, 0, 0));
    working.setPixel(3, 0, qRgba(5, 5, 5, 0));

    const QImage indexes = paletteIndexes(working, palette);

    ASSERT_EQ(indexes.format(), QImage::Format_Indexed8);
    const uchar *row = indexes.constScanLine(0);
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 0);
}

} // namespace
