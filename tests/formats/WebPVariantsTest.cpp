// SPDX-License-Identifier: GPL-3.0-or-later
#include "CutOutPhoto.h"
#include "ExifFixture.h"
#include "JpegFiles.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PhotoLikePicture.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"
#include "RuntimeError.h"
#include "WebPFiles.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks that pressing Ok on a WebP file saves the same kind of WebP. Each row's recipe becomes a
// file through webpFile, savedAfterOk turns that into the saved bytes, and both are compared by
// their container facts and by their decoded pixels. Lossless rows must match exactly, while lossy
// ones get a tolerance for the picture and the file size but none for alpha. Two tests outside the
// table cover a turned picture's stored pixels and the refusal of an animation.
constexpr QSize PictureSize(320, 240);

// The step through ARGB32 gives a picture without an alpha channel full opacity, so it compares
// equal to one whose alpha is opaque throughout.
QImage alphaOf(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
}

// The name becomes part of the test's name, so it must be unique within its table and hold only
// letters, digits and underscores.
struct WebPRow
{
    const char *name;
    WebPRecipe recipe;
};

std::ostream &operator<<(std::ostream &out, const WebPRow &row)
{
    return out << row.name;
}

// Starts from the default recipe, so a row states just what differs from it.
WebPRecipe recipe(std::function<void(WebPRecipe &)> change)
{
    WebPRecipe result;
    change(result);
    return result;
}

// Exif and XMP get the same orientation, so the two never contradict each other in the source
// file.
void withMetadata(WebPRecipe &r, int orientation)
{
    r.icc = smallIccProfile();
    r.exif = cameraExif({orientation, PictureSize, false, orientation != 1});
    r.xmp = editorXmp(orientation, PictureSize);
}

const WebPRow lossyRows[] = {
    {"LossyQuality75", {}},
    {"LossyQuality90", recipe([](WebPRecipe &r) { r.quality = 90; })},
    // Quantisers spread far about the quality's own: the quality read back misses the size.
    {"LossyWithWideSegmentSpread", recipe([](WebPRecipe &r) { r.method = 6, r.spatialNoiseShaping = 90; })},
    {"LossyWithAlpha", recipe([](WebPRecipe &r) { r.alpha = true; })},
    {"LossyWithAlphaStoredPlain",
     recipe([](WebPRecipe &r) { r.alpha = true, r.alphaCompression = 0, r.alphaFiltering = 0; })},
    {"LossyWithIccExifAndXmp", recipe([](WebPRecipe &r) { withMetadata(r, 1); })},
};

// With exact set, the colours under transparent pixels survive in the source file and so are there
// to be kept by the saved one.
const WebPRow losslessRows[] = {
    {"Lossless", recipe([](WebPRecipe &r) { r.lossless = true; })},
    {"LosslessWithAlphaAndHiddenColours", recipe([](WebPRecipe &r) { r.lossless = r.alpha = r.exact = true; })},
    {"LosslessTurnedQuarterWithMetadata", recipe([](WebPRecipe &r) { r.lossless = true, withMetadata(r, 6); })},
};

class WebPVariant : public ::testing::TestWithParam<WebPRow>
{
protected:
    const WebPRecipe &recipe() const { return GetParam().recipe; }
    // Recipes with alpha start from the cut-out picture, the others from the photo-like one, both
    // at PictureSize.
    QByteArray original() const
    {
        return webpFile(recipe().alpha ? cutOutPhoto(PictureSize)
                                       : photoLikePicture(PictureSize.width(), PictureSize.height()),
                        recipe());
    }
};

TEST_P(WebPVariant, OkAtZeroKeepsTheVariant)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    ASSERT_EQ(sniffPictureFormat(saved), PictureFormat::WebP);
    const WebPFacts before = webpFacts(file), after = webpFacts(saved);
    EXPECT_EQ(after.lossless, before.lossless);
    EXPECT_EQ(after.alpha, before.alpha);
    // Presence is compared on its own because a missing chunk reads as -1, whose low bits are all
    // set and would pass for a real header in the masks below.
    EXPECT_EQ(after.alphaHeader < 0, before.alphaHeader < 0);
    EXPECT_EQ(after.alphaHeader & 0x03, before.alphaHeader & 0x03) << "alpha compression";
    // Only filtering or none is compared, so headers 0x05 and 0x09, with filters 1 and 2, count as
    // the same variant.
    EXPECT_EQ((after.alphaHeader & 0x0C) != 0, (before.alphaHeader & 0x0C) != 0) << "alpha filtering";
}

TEST_P(WebPVariant, OkAtZeroKeepsThePicture)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    const QImage before = decodedPixels(file), after = decodedPixels(saved);
    if (recipe().lossless) {
        EXPECT_TRUE(samePixels(after, before));
    } else {
        // Encoding a decoded VP8 picture again loses a little even at its own quantisers.
        EXPECT_GE(psnr(shownOverBlack(after), shownOverBlack(before)), 40);
        // Alpha must match exactly even in lossy files, where only the colours go through VP8.
        EXPECT_TRUE(samePixels(alphaOf(after), alphaOf(before)));
        // Within 15 percent either way: a 20000-byte file may become 17000 to 23000 bytes.
        EXPECT_LE(std::abs(double(saved.size()) / double(file.size()) - 1), 0.15)
            << saved.size() << " bytes saved from " << file.size();
    }
}

TEST_P(WebPVariant, OkKeepsTheMetadataAsTheResultNeedsIt)
{
    const QByteArray saved = savedAfterOk(original(), 60);
    const WebPFacts after = webpFacts(saved);
    EXPECT_EQ(after.icc, recipe().icc);
    // The size comes from the saved picture, since a quarter turn swaps the sides: 320 x 240
    // becomes 240 x 320.
    EXPECT_EQ(after.exif, exifForResult(recipe().exif, decodedPixels(saved).size()));
    EXPECT_EQ(after.xmp, xmpForResult(recipe().xmp));
    // Holds for the rows without Exif as well, so no Exif has to read as upright.
    EXPECT_EQ(exifOrientation(after.exif), 1);
}

INSTANTIATE_TEST_SUITE_P(Lossy, WebPVariant, ::testing::ValuesIn(lossyRows),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Lossless, WebPVariant, ::testing::ValuesIn(losslessRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A suite of its own, so that the exact comparison below runs on the lossless rows alone; a lossy
// save could not match pixel for pixel.
class LosslessWebPVariant : public WebPVariant
{ };

TEST_P(LosslessWebPVariant, OkAtSixtyIsTheSwirlOfTheOriginal)
{
    const QByteArray file = original();
    EXPECT_TRUE(samePixels(decodedPixels(savedAfterOk(file, 60)), literalSwirl(decodedPixels(file), 60)));
}

INSTANTIATE_TEST_SUITE_P(Lossless, LosslessWebPVariant, ::testing::ValuesIn(losslessRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Orientation 6 with a lossless file: the saved pixels are exactly the stored ones turned
// a quarter clockwise, and the file says it is upright.
TEST(WebPOrientation, TurnedPictureIsStoredUpright)
{
    WebPRecipe turned;
    turned.lossless = true;
    withMetadata(turned, 6);
    const QByteArray file = webpFile(photoLikePicture(PictureSize.width(), PictureSize.height()), turned);

    const QByteArray saved = savedAfterOk(file, 0);

    // Reads the stored pixels on both sides, because a decoder that applies the orientation would
    // hide whether the turn was really made.
    EXPECT_TRUE(samePixels(storedWebPPixels(saved), storedWebPPixels(file).transformed(QTransform().rotate(90))));
    EXPECT_EQ(exifOrientation(webpFacts(saved).exif), 1);
    EXPECT_EQ(webpFacts(saved).icc, smallIccProfile());
}

TEST(WebPAnimation, IsRefusedWithItsFrameCount)
{
    try {
        // Has to throw; coming back from this call reaches FAIL. The count in the message must be
        // the 3 asked for here.
        decodePicture(animatedWebP(3), QStringLiteral("animation.webp"));
        FAIL() << "decoded";
    } catch (const RuntimeError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("it holds 3 pictures"))) << error.message().toStdString();
    }
}

} // namespace
