// SPDX-License-Identifier: GPL-3.0-or-later
#include "Surface.h"
#include "PixelCompare.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Pins down how Surface translates between QImage pixels and colour values, and how it treats its
// edges and its copies. Colour values hold blue, green and red from the third byte down to the
// lowest, with a top byte of zero for opaque pixels. InvalidColour answers reads outside and is
// ignored when written, so no real pixel may read as it. The last group writes through one of
// several images or surfaces that started with the same pixels and checks that the others stay
// unchanged.
QImage opaqueOf(QRgb colour)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

TEST(SurfacePixels, OpaqueColourReadsAsBlueGreenRed)
{
    // Three different channel values make any swapped pair visible.
    const Surface surface(opaqueOf(qRgb(0x12, 0x34, 0x56)));
    EXPECT_EQ(GetPixel(surface, 1, 1), 0x00563412u);
    EXPECT_EQ(GetPixel(Surface(opaqueOf(qRgb(0, 0, 0))), 0, 0), 0u);
    EXPECT_EQ(GetPixel(Surface(opaqueOf(qRgb(255, 255, 255))), 2, 1), 0x00FFFFFFu);
}

TEST(SurfacePixels, WrittenOpaqueColourLandsAsRedGreenBlue)
{
    Surface surface(opaqueOf(qRgb(0, 0, 0)));
    SetPixelV(surface, 2, 0, 0x00563412u);
    EXPECT_EQ(surface.image().pixel(2, 0), qRgb(0x12, 0x34, 0x56));
}

TEST(SurfacePixels, EveryReadOutsideAnswersTheMarker)
{
    const Surface surface(opaqueOf(qRgb(1, 2, 3)));
    // Coordinates 3 and 2 are the first past the right and bottom edges; the INT_MIN and INT_MAX
    // entries catch a bounds check whose arithmetic overflows. Spelling out the first pair gives
    // the braced list its element type.
    for (const auto &[x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}, {INT_MIN, 0}, {0, INT_MAX}})
        EXPECT_EQ(GetPixel(surface, x, y), InvalidColour) << "at (" << x << ", " << y << ")";
}

TEST(SurfacePixels, NoPixelInsideReadsAsTheMarker)
{
    // Fully transparent white is the one colour whose encoding is the marker.
    QImage picture(256, 2, QImage::Format_ARGB32);
    // Row 0 holds white at each alpha from 0 to 255. Row 1 holds fully transparent colours whose
    // red and green add up to 255, so none of them is white. ARGB32 keeps colour under zero alpha,
    // where a premultiplied format would reduce it to zero.
    for (int alpha = 0; alpha < 256; ++alpha) {
        picture.setPixel(alpha, 0, qRgba(255, 255, 255, alpha));
        picture.setPixel(alpha, 1, qRgba(alpha, 255 - alpha, 255, 0));
    }
    const Surface surface(picture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_NE(GetPixel(surface, x, y), InvalidColour) << "at (" << x << ", " << y << ")";
}

TEST(SurfacePixels, FullyTransparentWhiteComesBackExactly)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 255, 255, 0));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 200));
    const Surface source(picture);
    Surface dest(picture);
    // The target starts as a different colour, so a value mistaken for the marker, and therefore
    // not written, would leave (10, 20, 30, 200) behind and fail.
    SetPixelV(dest, 1, 0, GetPixel(source, 0, 0));
    EXPECT_EQ(dest.image().pixel(1, 0), qRgba(255, 255, 255, 0));
}

TEST(SurfacePixels, WritesOutsideOrWithTheMarkerChangeNothing)
{
    const QImage picture = distinctPicture(5, 4, true);
    Surface surface(picture);
    for (const auto &[x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 4}, {INT_MIN, INT_MIN}})
        SetPixelV(surface, x, y, 0x00123456u);
    // Goes over all 20 pixels inside the picture, so here only the marker value can be what stops
    // a write.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixelV(surface, x, y, InvalidColour);
    EXPECT_TRUE(samePixels(surface.image(), picture));
}

TEST(SurfacePixels, AlphaSurvivesReadThenWrite)
{
    const QImage picture = distinctPicture(17, 9, true);
    const Surface source(picture);
    // Starts fully transparent, so whatever matches at the end must have arrived through
    // SetPixelV.
    QImage blank(17, 9, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    Surface dest(blank);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            SetPixelV(dest, x, y, GetPixel(source, x, y));
    EXPECT_TRUE(samePixels(dest.image(), picture));
}

TEST(SurfacePixels, OpaqueSurfaceStaysOpaqueWhateverIsWritten)
{
    Surface surface(opaqueOf(qRgb(0, 0, 0)));
    // The top byte 0x80 would carry transparency on a surface with alpha; here it has to be
    // dropped, leaving the pixel at alpha 255.
    SetPixelV(surface, 0, 0, 0x80563412u);
    EXPECT_EQ(surface.image().pixel(0, 0), qRgb(0x12, 0x34, 0x56));
}

// The pixel calls write through a cached row pointer; every copy must still keep its pixels.
class SurfaceCopyOnWrite : public ::testing::Test
{
protected:
    // Declared before surface because members are initialised in order and surface is built from
    // it.
    const QImage picture = distinctPicture(6, 5);
    Surface surface{picture};
};

TEST_F(SurfaceCopyOnWrite, ImageTakenBeforeAWriteKeepsItsPixels)
{
    const QImage before = surface.image();
    // copy() makes a deep copy. A plain assignment would share pixels with before, and a stray
    // write would then change both and go unnoticed.
    const QImage expected = before.copy();
    SetPixelV(surface, 2, 3, 0x00FFFFFFu);
    EXPECT_TRUE(samePixels(before, expected));
    EXPECT_EQ(surface.image().pixel(2, 3), qRgb(255, 255, 255));
}

TEST_F(SurfaceCopyOnWrite, ImageTakenBeforeAFillKeepsItsPixels)
{
    const QImage before = surface.image();
    const QImage expected = before.copy();
    surface.fill(qRgb(9, 9, 9));
    // The write after the fill shows whether the cached row pointer was renewed; a stale one could
    // still lead into the pixels that before holds.
    SetPixelV(surface, 0, 0, 0u);
    EXPECT_TRUE(samePixels(before, expected));
}

TEST_F(SurfaceCopyOnWrite, PictureTheSurfaceWasMadeFromKeepsItsPixels)
{
    SetPixelV(surface, 1, 1, 0u);
    // Compared with a newly made picture, since the member is the very thing that might have been
    // altered.
    EXPECT_TRUE(samePixels(picture, distinctPicture(6, 5)));
}

TEST_F(SurfaceCopyOnWrite, CopiedSurfaceDoesNotShareWrites)
{
    // Writes go both ways, and each surface is then checked at the spot where the other was
    // written.
    Surface copy = surface;
    SetPixelV(copy, 4, 4, 0u);
    SetPixelV(surface, 0, 0, 0x00FFFFFFu);
    EXPECT_EQ(GetPixel(surface, 4, 4), Surface::toColourValue(picture.pixel(4, 4)));
    EXPECT_EQ(GetPixel(copy, 0, 0), Surface::toColourValue(picture.pixel(0, 0)));
}

TEST_F(SurfaceCopyOnWrite, AssignedSurfaceDoesNotShareWrites)
{
    // Starts smaller and opaque, so the assignment has to replace size and pixels alike: (3, 2)
    // lies outside 3 x 2 but inside the assigned 6 x 5.
    Surface other(opaqueOf(qRgb(0, 0, 0)));
    other = surface;
    SetPixelV(other, 3, 2, 0u);
    EXPECT_TRUE(samePixels(surface.image(), picture));
}

} // namespace
