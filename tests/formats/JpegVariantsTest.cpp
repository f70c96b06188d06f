// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExifFixture.h"
#include "JpegFiles.h"
#include "OkRoundTrip.h"
#include "PhotoLikePicture.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "RuntimeError.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes JPEG files of many kinds through savedAfterOk and checks what comes back. Each row of
// jpegRows is a recipe that JpegVariant turns into a file with jpegFile; the tests then compare
// jpegHeader and the decoded pixels before and after. An amount of 0 should leave coding and
// picture as they were, and 60 is used to check the metadata. Further tests handle a turned photo
// and a file with a patched quantisation table. The last suite patches the frame header and
// expects decodePicture to throw.
constexpr QSize PhotoSize(320, 240);

QImage photo()
{
    return photoLikePicture(PhotoSize.width(), PhotoSize.height());
}

// Overwrites the EXIF, XMP and ICC fields and leaves the coding settings alone, so it can be laid
// over any recipe. EXIF and XMP get the same orientation, so they do not contradict each other.
JpegRecipe withCameraMetadata(JpegRecipe recipe, int orientation, bool thumbnail)
{
    recipe.exif = cameraExif({orientation, PhotoSize, false, thumbnail});
    recipe.xmp = editorXmp(orientation, PhotoSize);
    recipe.icc = smallIccProfile();
    return recipe;
}

struct JpegRow
{
    const char *name;
    JpegRecipe recipe;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name instead
// of the struct's raw bytes.
std::ostream &operator<<(std::ostream &out, const JpegRow &row)
{
    return out << row.name;
}

// Starts from the defaults, so a row states only what differs from a baseline 4:2:0 file at
// quality 85, and does it in one expression that fits a table initialiser.
JpegRecipe recipe(std::function<void(JpegRecipe &)> change)
{
    JpegRecipe result;
    change(result);
    return result;
}

// The names become test names, so each must be unique and made of letters, digits and underscores.
// Grey sets its single component to 1 x 1, while ProgressiveGrey leaves it at the default 2 x 2:
// both ways of writing a grey file are covered.
const JpegRow jpegRows[] = {
    {"Baseline420Quality85", {}},
    {"Quality95Sampled444", recipe([](JpegRecipe &r) { r.quality = 95, r.lumaHorizontal = r.lumaVertical = 1; })},
    {"Sampled422", recipe([](JpegRecipe &r) { r.lumaVertical = 1; })},
    {"Sampled440", recipe([](JpegRecipe &r) { r.lumaHorizontal = 1; })},
    {"Grey", recipe([](JpegRecipe &r) { r.colourSpace = JCS_GRAYSCALE, r.lumaHorizontal = r.lumaVertical = 1; })},
    {"Progressive", recipe([](JpegRecipe &r) { r.progressive = true; })},
    {"ProgressiveGrey", recipe([](JpegRecipe &r) { r.progressive = true, r.colourSpace = JCS_GRAYSCALE; })},
    {"RestartEveryFourMcus", recipe([](JpegRecipe &r) { r.restartInterval = 4; })},
    {"ArithmeticCoded", recipe([](JpegRecipe &r) { r.arithmetic = true; })},
    {"RgbComponents",
     recipe([](JpegRecipe &r) { r.colourSpace = JCS_RGB, r.lumaHorizontal = r.lumaVertical = 1, r.quality = 92; })},
    {"Cmyk",
     recipe([](JpegRecipe &r) { r.colourSpace = JCS_CMYK, r.lumaHorizontal = r.lumaVertical = 1, r.quality = 92; })},
    {"Ycck", recipe([](JpegRecipe &r) { r.colourSpace = JCS_YCCK, r.quality = 92; })},
    {"DensityInDotsPerCentimetre", recipe([](JpegRecipe &r) { r.densityUnit = 2, r.xDensity = 118, r.yDensity = 59; })},
    {"WithExifXmpAndIcc", withCameraMetadata({}, 1, false)},
    {"WithExifThumbnail", withCameraMetadata({}, 1, true)},
    {"TurnedQuarterWithThumbnail", withCameraMetadata({}, 6, true)},
    {"TurnedBackProgressive", withCameraMetadata(recipe([](JpegRecipe &r) { r.progressive = true; }), 8, false)},
    {"WithIptcAndComment", recipe([](JpegRecipe &r) {
         r.iptc = photoshopIptc("Harbour at dawn");
         r.comment = "Scanned on the office scanner";
     })},
};

class JpegVariant : public ::testing::TestWithParam<JpegRow>
{
protected:
    // Inside the class this hides the free function of the same name, which builds a recipe rather
    // than returning the row's.
    const JpegRecipe &recipe() const { return GetParam().recipe; }
    // Encodes anew on each call, so a test keeps the result in a variable when it needs the file
    // twice.
    QByteArray original() const { return jpegFile(photo(), recipe()); }
};

TEST_P(JpegVariant, OkAtZeroKeepsTheVariant)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    // An assertion, not an expectation: jpegHeader on bytes that are no JPEG would end the whole
    // test program through libjpeg's error exit.
    ASSERT_EQ(sniffPictureFormat(saved), PictureFormat::Jpeg);
    const JpegHeader before = jpegHeader(file), after = jpegHeader(saved);
    EXPECT_EQ(after.colourSpace, before.colourSpace);
    EXPECT_EQ(after.sampling, before.sampling);
    EXPECT_EQ(after.progressive, before.progressive);
    EXPECT_EQ(after.arithmetic, before.arithmetic);
    EXPECT_EQ(after.restartInterval, before.restartInterval);
    EXPECT_EQ(after.quantTables, before.quantTables);
    EXPECT_EQ(after.jfif, before.jfif);
    // Density lives in the JFIF segment, which libjpeg writes for grey and YCbCr files but not for
    // RGB, CMYK or YCCK. Without that segment the fields hold only the decoder's defaults.
    if (before.jfif) {
        EXPECT_EQ(after.densityUnit, before.densityUnit);
        EXPECT_EQ(after.xDensity, before.xDensity);
        EXPECT_EQ(after.yDensity, before.yDensity);
    }
}

TEST_P(JpegVariant, OkAtZeroKeepsThePictureAndItsSize)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    EXPECT_GE(psnr(decodedPixels(saved), decodedPixels(file)), 45);
    // Relative change in size, limited both ways: 100000 bytes saved as 112000 gives 0.12 and
    // passes, while 80000 gives -0.2 and fails just as 120000 would.
    const double growth = double(saved.size()) / double(file.size()) - 1;
    EXPECT_LE(std::abs(growth), 0.15) << saved.size() << " bytes saved from " << file.size();
}

TEST_P(JpegVariant, OkKeepsTheMetadataAsTheResultNeedsIt)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 60);
    // Decoded for its size, as the expected EXIF depends on the dimensions of the result rather
    // than those of the original.
    const QImage result = decodedPixels(saved);
    const JpegHeader after = jpegHeader(saved);
    EXPECT_EQ(after.exif, exifForResult(recipe().exif, result.size()));
    EXPECT_EQ(after.xmp, xmpForResult(recipe().xmp));
    EXPECT_EQ(after.icc, recipe().icc);
    EXPECT_EQ(after.iptc, recipe().iptc);
    EXPECT_EQ(after.comment, recipe().comment);
    // Holds for the turned rows too: an orientation of 6 or 8 left in the saved file would turn
    // the picture a second time in a viewer.
    EXPECT_EQ(exifOrientation(after.exif), 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, JpegVariant, ::testing::ValuesIn(jpegRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A portrait photo as phones store it: sideways, with Orientation 6, a thumbnail and a
// wide-gamut profile. Saved, it is stored upright and says so, with the profile kept.
TEST(JpegOrientation, TurnedPhotoComesBackUprightWithItsProfile)
{
    const JpegRecipe recipe = withCameraMetadata({}, 6, true);
    const QByteArray file = jpegFile(photo(), recipe);

    const QByteArray saved = savedAfterOk(file, 0);

    const QImage stored = storedJpegPixels(saved);
    // Stored at 320 x 240 with orientation 6, the upright picture is 240 x 320. Checked first,
    // since comparing pixels needs equal sizes.
    ASSERT_EQ(stored.size(), PhotoSize.transposed());
    // storedJpegPixels ignores the orientation, so the original is turned by hand: 6 asks for a
    // quarter turn clockwise, which is what rotate(90) does with y pointing down. Both sides went
    // through lossy coding, hence a PSNR and not equality.
    EXPECT_GE(psnr(stored, storedJpegPixels(file).transformed(QTransform().rotate(90))), 40);
    const JpegHeader after = jpegHeader(saved);
    EXPECT_EQ(after.icc, smallIccProfile());
    EXPECT_EQ(exifOrientation(after.exif), 1);
    const auto tags = exifTags(after.exif);
    EXPECT_EQ(tags.at("Exif.Photo.PixelXDimension"), std::to_string(PhotoSize.height()));
    EXPECT_EQ(tags.at("Exif.Image.Make"), keptCameraTags().at("Exif.Image.Make"));
    // The original was made with a thumbnail, which would still show the picture sideways, so the
    // saved EXIF must have none.
    EXPECT_EQ(tags.count("Exif.Thumbnail.JPEGInterchangeFormat"), 0u);
}

// libjpeg decodes a quantisation step of 0 but its encoder divides by it: such a file
// once ended the program with a floating-point exception on OK.
TEST(JpegQuantisation, ZeroStepIsSavedAsTheFinestStep)
{
    QByteArray file = jpegFile(photo(), {});
    // Finds the first quantisation table segment by its marker; the table it opens with is the one
    // read back below as table 0.
    const qsizetype table = file.indexOf("\xFF\xDB");
    ASSERT_GT(table, 0);
    // Four bytes of marker and length, one byte of precision and table number, then 63 steps to
    // reach the last: offset 68 from the marker. The last place in zigzag order is also the last
    // in row order, so index 63 serves for reading it back.
    constexpr qsizetype lastStepOfTheFirstTable = 4 + 1 + 63;
    file[table + lastStepOfTheFirstTable] = 0;

    const QByteArray saved = savedAfterOk(file, 0);

    EXPECT_EQ(jpegHeader(saved).quantTables.at(0).at(63), 1);
    EXPECT_GE(psnr(decodedPixels(saved), decodedPixels(file)), 45);
}

// Valid files of processes libjpeg does not decode are named as such, not as damaged.
struct RefusedJpeg
{
    const char *name;
    // The second byte of the marker, after 0xFF. Only the header is changed, as the process is
    // announced there; the coded data stays baseline.
    quint8 frameMarker; // put in place of the baseline frame marker
    quint8 precision;
};

class UnreadableJpegVariant : public ::testing::TestWithParam<RefusedJpeg>
{ };

TEST_P(UnreadableJpegVariant, IsAKindOfJpegVorlixCannotRead)
{
    QByteArray file = jpegFile(photo(), {});
    // The baseline frame header: marker at offsets 0 and 1, length at 2 and 3, sample precision at
    // 4.
    const qsizetype frame = file.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    file[frame + 1] = char(GetParam().frameMarker);
    file[frame + 4] = char(GetParam().precision);
    try {
        decodePicture(file, QStringLiteral("photo.jpg"));
        // Reached only if decoding returns normally. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "decoded";
    } catch (const RuntimeError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("a kind of JPEG that Vorlix cannot read")))
            << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Processes, UnreadableJpegVariant,
                         ::testing::Values(RefusedJpeg{"TwelveBit", 0xC1, 12}, RefusedJpeg{"Lossless", 0xC3, 8},
                                           RefusedJpeg{"Hierarchical", 0xC5, 8}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
