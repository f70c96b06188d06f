// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepPixels.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"
#include "PngFixture.h"
#include "PngResultChunks.h"
#include "PngVariant.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Checks the PNG codec end to end: each layout in a table becomes a fixture that is decoded, saved
// again through savedAfterOk and compared with the fixture's pixels and with the chunks libpng
// reads from both files. expectedFacts turns the original's chunk facts into those the result
// should have, and expectSameFacts compares them. Further tests cover row filters, the chunks that
// change when a picture is turned upright, and EXIF kept in a text profile. The last part
// assembles broken or unsupported files byte by byte and checks the problem and picture count of
// the exception that decode throws.
constexpr double Twist = 60;

struct PngRow
{
    const char *name;
    PngFixtureLayout layout;
};

PngFixtureLayout layout(int colourType, int bitDepth, bool transparency = false, bool interlaced = false)
{
    PngFixtureLayout s;
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.transparency = transparency;
    s.interlaced = interlaced;
    return s;
}

PngFixtureLayout withEveryMetadataChunk(PngFixtureLayout s)
{
    s.everyMetadataChunk = true;
    return s;
}

PngFixtureLayout withExifTextProfile(PngFixtureLayout s)
{
    s.exifTextProfile = true;
    return s;
}

PngFixtureLayout withColourAndTimeChunks(PngFixtureLayout s)
{
    s.colourAndTimeChunks = true;
    return s;
}

// Holds each pairing of colour type and bit depth that PNG allows, then transparency, interlacing
// and metadata on some of them. The names become test names, so they must be unique and keep to
// letters, digits and underscores.
const PngRow Rows[] = {
    {"Grey1", layout(0, 1)},
    {"Grey2", layout(0, 2)},
    {"Grey4", layout(0, 4)},
    {"Grey8", layout(0, 8)},
    {"Grey16", layout(0, 16)},
    {"Grey8WithTransparentLevel", layout(0, 8, true)},
    {"Grey16WithTransparentLevel", layout(0, 16, true)},
    {"GreyAlpha8", layout(4, 8)},
    {"GreyAlpha16", layout(4, 16)},
    {"Rgb8", layout(2, 8)},
    {"Rgb16", layout(2, 16)},
    {"Rgb8WithTransparentColour", layout(2, 8, true)},
    {"Rgb16WithTransparentColour", layout(2, 16, true)},
    {"Rgba8", layout(6, 8)},
    {"Rgba16", layout(6, 16)},
    {"Palette1", layout(3, 1)},
    {"Palette2", layout(3, 2)},
    {"Palette4", layout(3, 4)},
    {"Palette8", layout(3, 8)},
    {"Palette1WithTransparency", layout(3, 1, true)},
    {"Palette2WithTransparency", layout(3, 2, true)},
    {"Palette4WithTransparency", layout(3, 4, true)},
    {"Palette8WithTransparency", layout(3, 8, true)},
    {"InterlacedRgb8", layout(2, 8, false, true)},
    {"InterlacedRgba16", layout(6, 16, false, true)},
    {"InterlacedPalette4WithTransparency", layout(3, 4, true, true)},
    {"InterlacedGrey1", layout(0, 1, false, true)},
    {"Rgb8WithEveryMetadataChunk", withEveryMetadataChunk(layout(2, 8))},
    {"Rgba16WithEveryMetadataChunk", withEveryMetadataChunk(layout(6, 16))},
    {"Rgba8WithColourTimeAndPrivateChunks", withColourAndTimeChunks(layout(6, 8))},
    {"Grey16WithExifInATextProfile", withExifTextProfile(layout(0, 16))},
};

// GoogleTest finds this by argument type and names the failing row with it; otherwise it would
// dump the struct's bytes.
void PrintTo(const PngRow &row, std::ostream *out)
{
    *out << row.name;
}

class PngFile : public ::testing::TestWithParam<PngRow>
{
protected:
    PngFile()
        : fixture(makePngFixture(GetParam().layout))
    { }
    PngFixture fixture;
};

int fixtureOrientation(const PngFixtureLayout &layout)
{
    // Only these two settings put EXIF into the file, as a chunk or as a text profile. Without
    // EXIF the picture counts as upright, which is orientation 1.
    return layout.everyMetadataChunk || layout.exifTextProfile ? exifOrientation(fixtureExif()) : 1;
}

// The facts the result must have: the original's, with the EXIF block and the XMP
// packet as the result needs them and the pixel aspect turned with the pixels.
PngFacts expectedFacts(const PngFacts &original, QSize resultSize, int orientation)
{
    PngFacts expected = original;
    if (!original.exif.isEmpty())
        expected.exif = exifForResult(original.exif, resultSize);
    if (!original.xmp.isEmpty())
        expected.xmp = xmpForResult(original.xmp);
    // The facts join a text chunk's five fields with bars: the keyword, compression 0 and two
    // empty language fields, after which the text begins.
    const QByteArray profileKey = "Raw profile type exif|0|||";
    // The profile is rebuilt only when exifForResult changes the block; an unchanged block must
    // keep its text exactly as it was stored.
    for (QByteArray &text : expected.texts)
        if (text.startsWith(profileKey) && exifForResult(fixtureExif(), resultSize) != fixtureExif())
            text = profileKey + imageMagickExifProfile(exifForResult(fixtureExif(), resultSize));
    // Orientations 5 to 8 exchange width and height, so the two densities change places: "3780
    // 2835 1 " becomes "2835 3780 1 ". The trailing space belongs to the form the facts have.
    if (orientation >= 5 && !original.physical.isEmpty()) {
        const QList<QByteArray> values = original.physical.split(' ');
        expected.physical = values[1] + ' ' + values[0] + ' ' + values[2] + ' ';
    }
    // A private chunk marked unsafe to copy does not survive an edit of the pixels.
    expected.unknownChunks.removeIf([](const QByteArray &chunk) { return chunk.startsWith("vrLX"); });
    expected.time.clear();
    return expected;
}

// Compares every field but time, which differs after each save and is checked by the value-zero
// test. EXPECT rather than ASSERT lets one run report all the chunks that differ, and the lists
// must match in order too.
void expectSameFacts(const PngFacts &saved, const PngFacts &expected)
{
    EXPECT_EQ(saved.bitDepth, expected.bitDepth);
    EXPECT_EQ(saved.colourType, expected.colourType);
    EXPECT_EQ(saved.interlace, expected.interlace);
    EXPECT_EQ(saved.palette, expected.palette);
    EXPECT_EQ(saved.transparency, expected.transparency);
    EXPECT_EQ(saved.texts, expected.texts);
    EXPECT_EQ(saved.physical, expected.physical);
    EXPECT_EQ(saved.gamma, expected.gamma);
    EXPECT_EQ(saved.chromaticities, expected.chromaticities);
    EXPECT_EQ(saved.srgb, expected.srgb);
    EXPECT_EQ(saved.iccName, expected.iccName);
    EXPECT_EQ(saved.iccProfile, expected.iccProfile);
    EXPECT_EQ(saved.background, expected.background);
    EXPECT_EQ(saved.significantBits, expected.significantBits);
    EXPECT_EQ(saved.exif, expected.exif);
    EXPECT_EQ(saved.xmp, expected.xmp);
    EXPECT_EQ(saved.unknownChunks, expected.unknownChunks);
    EXPECT_EQ(saved.hasTime, expected.hasTime);
}

TEST_P(PngFile, ReadsEveryPixelAtItsDepth)
{
    const Picture picture = decodePicture(fixture.file, QStringLiteral("fixture"));
    const int orientation = fixtureOrientation(GetParam().layout);
    EXPECT_TRUE(samePixels(picture.image, turnedUpright(fixture.pixels, orientation)));
    // Fixtures below 16 bits have a null deep image, and two null images compare equal, so this
    // also checks that decoding makes none for them.
    EXPECT_EQ(picture.deep, turnedUpright(fixture.deep, orientation));
}

TEST_P(PngFile, ValueZeroGivesTheSameFileContentsBack)
{
    const QByteArray saved = savedAfterOk(fixture.file, 0);
    const int orientation = fixtureOrientation(GetParam().layout);
    const Picture reread = decodePicture(saved, QStringLiteral("saved"));
    EXPECT_TRUE(samePixels(reread.image, turnedUpright(fixture.pixels, orientation)));
    EXPECT_EQ(reread.deep, turnedUpright(fixture.deep, orientation));
    const PngFacts facts = pngFactsOf(saved);
    expectSameFacts(facts, expectedFacts(pngFactsOf(fixture.file), reread.image.size(), orientation));
    if (facts.hasTime) {
        EXPECT_NE(facts.time, pngFactsOf(fixture.file).time) << "tIME tells when the picture was last changed";
    }
}

TEST_P(PngFile, SwirlIsExactInTheSameVariant)
{
    const Picture original = decodePicture(fixture.file, QStringLiteral("fixture"));
    const QByteArray saved = savedAfterOk(fixture.file, Twist);
    const Picture reread = decodePicture(saved, QStringLiteral("saved"));
    // The reference swirl starts from the decoded picture, which is already upright, so saving has
    // to turn the pixels before it swirls them.
    EXPECT_TRUE(samePixels(reread.image, literalSwirl(original.image, Twist)));
    if (!original.deep.isNull()) {
        EXPECT_EQ(reread.deep, swirlDeepPixels(original.deep, Twist));
    }
    // Palette and tRNS are among the facts, so an indexed picture must keep its colour table
    // although its pixels have moved.
    expectSameFacts(
        pngFactsOf(saved),
        expectedFacts(pngFactsOf(fixture.file), reread.image.size(), fixtureOrientation(GetParam().layout)));
}

// Size optimisers store some drawings unfiltered, because that compresses them best.
TEST(PngFilters, UnfilteredRowsStayUnfiltered)
{
    PngFixtureLayout unfiltered = layout(2, 8);
    unfiltered.unfiltered = true;
    const QByteArray saved = savedAfterOk(makePngFixture(unfiltered).file, Twist);
    EXPECT_EQ(pngRowFilterTypes(saved), QByteArray(unfiltered.height, '\0'));
}

TEST(PngFilters, FilteredRowsAreFilteredRowByRow)
{
    const QByteArray saved = savedAfterOk(makePngFixture(layout(2, 8)).file, Twist);
    // A single row with another filter type is enough to pass; which filters are chosen is left
    // open.
    EXPECT_NE(pngRowFilterTypes(saved), QByteArray(layout(2, 8).height, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Png, PngFile, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- What turning a picture upright does to its chunks ----

TEST(ChunkForUpright, TurnsThePixelAspectWithASidewaysPicture)
{
    // pHYs holds two big-endian 32-bit densities and a unit byte, here 3780 across and 2835 down
    // per metre. sCAL holds a unit byte and two decimal texts parted by a NUL. The lengths are
    // spelled out because of the zero bytes, and the literal is split so that a digit after an
    // escape is not read as part of it.
    const QByteArray physical("\0\0\x0E\xC4\0\0\x0B\x13\x01", 9),
        scale("\x01"
              "0.25\0"
              "0.5",
              9);
    EXPECT_EQ(chunkForUpright({"pHYs", physical}, 6).data, QByteArray("\0\0\x0B\x13\0\0\x0E\xC4\x01", 9));
    EXPECT_EQ(chunkForUpright({"sCAL", scale}, 8).data,
              QByteArray("\x01"
                         "0.5\0"
                         "0.25",
                         9));
    // Orientation 3 is a half turn and 2 a mirror image; neither exchanges the axes, so the bytes
    // must stay as they are.
    EXPECT_EQ(chunkForUpright({"pHYs", physical}, 3).data, physical);
    EXPECT_EQ(chunkForUpright({"sCAL", scale}, 2).data, scale);
}

// ---- EXIF in the older text profile ----

TEST(ExifTextProfile, IsReadAsTheExifOfThePicture)
{
    const Picture picture
        = decodePicture(makePngFixture(withExifTextProfile(layout(2, 8))).file, QStringLiteral("fixture"));
    const auto *variant = dynamic_cast<const PngVariant *>(picture.kind.variant.get());
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->profileExif, fixtureExif());
}

TEST(ExifTextProfile, IsWrittenAsImageMagickWritesIt)
{
    EXPECT_EQ(textProfileOfExif(fixtureExif()), imageMagickExifProfile(fixtureExif()));
}

struct ProfileText
{
    const char *name;
    QByteArray text;
    QByteArray exif;
};

void PrintTo(const ProfileText &row, std::ostream *out)
{
    *out << row.name;
}

// Only the first two rows give a block. A length of 4 with the digits 49492a00 means four bytes
// from eight digits, while 40 bytes would need 80 digits. The twenty-digit length does not even
// fit 64 bits, so it tests how the number is parsed.
const ProfileText ProfileTexts[] = {
    {"AsImageMagickWritesIt", imageMagickExifProfile(fixtureExif()), fixtureExif()},
    {"WithoutTheExifPrefix", "\nexif\n       4\n49492a00\n", QByteArray("II*\0", 4)},
    {"LongerThanItsDigits", "\nexif\n      40\n49492a00\n", {}},
    {"LengthBeyondTheText", "\nexif\n99999999999999999999\n49492a00\n", {}},
    {"NoLength", "\nexif\n\n49492a00\n", {}},
    {"OtherProfile", "\niptc\n       4\n49492a00\n", {}},
    {"Empty", "", {}},
};

class ExifTextProfileText : public ::testing::TestWithParam<ProfileText>
{ };

TEST_P(ExifTextProfileText, GivesItsExifBlockOrNone)
{
    EXPECT_EQ(exifFromTextProfile(GetParam().text), GetParam().exif);
}

INSTANTIATE_TEST_SUITE_P(Texts, ExifTextProfileText, ::testing::ValuesIn(ProfileTexts),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Files the codec refuses ----

QByteArray chunk(QByteArrayView type, QByteArrayView data)
{
    // A chunk is a big-endian length, a four-letter type, the data and a CRC. The length counts
    // the data alone: chunk("VRLX", "data") declares 4 and takes 16 bytes.
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    bytes += type.toByteArray() + data.toByteArray();
    QByteArray crc(4, '\0');
    // The CRC covers the type and the data but not the length, hence the start at byte 4.
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + 4), uInt(bytes.size() - 4))), crc.data());
    return bytes + crc;
}

constexpr qsizetype HeaderEnd = 8 + 25; // signature and IHDR

QByteArray plainPng()
{
    return makePngFixture(layout(2, 8)).file;
}

QByteArray inserted(const QByteArray &png, const QByteArray &chunks)
{
    // New chunks go directly after IHDR and so before the pixel data, where acTL has to stand to
    // make a PNG animated.
    return png.left(HeaderEnd) + chunks + png.mid(HeaderEnd);
}

QByteArray animationControl(quint32 frames)
{
    QByteArray data(8, '\0');
    qToBigEndian<quint32>(frames, data.data());
    return chunk("acTL", data);
}

QByteArray frameControl()
{
    // The fields stay zero, as the refusal needs only the chunk's presence: a frame control ahead
    // of IDAT makes the pixel data the first frame.
    return chunk("fcTL", QByteArray(26, '\0'));
}

struct RefusedPng
{
    const char *name;
    // A plain function pointer, so the file is built when its test runs and not while the table is
    // set up. The lambdas can therefore capture nothing.
    QByteArray (*file)();
    DecodeProblem problem;
    int pictureCount;
};

void PrintTo(const RefusedPng &row, std::ostream *out)
{
    *out << row.name;
}

// IEND takes 12 bytes, so cutting 12 removes it whole and cutting 1 spoils only its CRC. A capital
// first letter marks a chunk as critical, so a reader that does not know VRLX has to refuse the
// file. The picture count is zero unless several pictures are the problem.
const RefusedPng Refused[] = {
    {"Empty", [] { return QByteArray(); }, DecodeProblem::Damaged, 0},
    {"SignatureOnly", [] { return plainPng().left(8); }, DecodeProblem::Damaged, 0},
    {"CutAfterHeader", [] { return plainPng().left(HeaderEnd); }, DecodeProblem::Damaged, 0},
    {"CutInHalf",
     [] {
         const QByteArray png = plainPng();
         return png.left(png.size() / 2);
     },
     DecodeProblem::Damaged, 0},
    {"CutOneByteShort", [] { return plainPng().chopped(1); }, DecodeProblem::Damaged, 0},
    {"CutBeforeEnd", [] { return plainPng().chopped(12); }, DecodeProblem::Damaged, 0},
    {"FirstChunkClaimsFourGigabytes",
     [] {
         QByteArray png = plainPng();
         qToBigEndian<quint32>(0xFFFFFFF0u, png.data() + 8);
         return png;
     },
     DecodeProblem::Damaged, 0},
    {"BadCrcInAnAncillaryChunk",
     [] {
         QByteArray text = chunk("tEXt", QByteArray("Title\0Swirl", 11));
         // The last byte belongs to the CRC, so the text itself stays intact.
         text[text.size() - 1] = char(text[text.size() - 1] ^ 0x55);
         return inserted(plainPng(), text);
     },
     DecodeProblem::Damaged, 0},
    {"PixelDataFlipped",
     [] {
         QByteArray png = plainPng();
         const qsizetype data = png.indexOf("IDAT") + 4;
         png[data + 20] = char(png[data + 20] ^ 0x5A); // the CRC catches it, as it would on a disk
         return png;
     },
     DecodeProblem::Damaged, 0},
    {"PixelDataCutWithinItsChunk",
     [] {
         const QByteArray png = plainPng();
         const qsizetype length = png.indexOf("IDAT") - 4;
         const quint32 dataSize = qFromBigEndian<quint32>(png.constData() + length);
         const QByteArray data = png.mid(length + 8, dataSize);
         // chunk() gives the halved data a matching length and CRC, so only inflating it can show
         // that rows are missing. The original chunk spans 12 bytes more than its data.
         return png.left(length) + chunk("IDAT", data.left(data.size() / 2)) + png.mid(length + 12 + dataSize);
     },
     DecodeProblem::Damaged, 0},
    {"UnknownCriticalChunk", [] { return inserted(plainPng(), chunk("VRLX", "data")); },
     DecodeProblem::UnsupportedVariant, 0},
    {"TooLarge",
     [] {
         QByteArray png = plainPng().left(HeaderEnd);
         // IHDR's 13 data bytes start at offset 16 and open with width and height. 30000 by 30000
         // is 900 million pixels, and no pixel data follows, so the refusal has to come from the
         // header alone.
         QByteArray header = png.mid(16, 13);
         qToBigEndian<quint32>(30000u, header.data());
         qToBigEndian<quint32>(30000u, header.data() + 4);
         return png.left(8) + chunk("IHDR", header);
     },
     DecodeProblem::TooLarge, 0},
    // The pixel data is the first of three frames.
    {"AnimationOfThreeFrames", [] { return inserted(plainPng(), animationControl(3) + frameControl()); },
     DecodeProblem::SeveralPictures, 3},
    // The pixel data is a still picture shown by viewers that do not animate, before two frames.
    {"AnimationBesideAStillPicture", [] { return inserted(plainPng(), animationControl(2)); },
     DecodeProblem::SeveralPictures, 3},
};

class RefusedPngFile : public ::testing::TestWithParam<RefusedPng>
{ };

TEST_P(RefusedPngFile, FailsWithItsProblem)
{
    const RefusedPng &row = GetParam();
    try {
        codecFor(PictureFormat::Png).decode(row.file());
        FAIL() << "decoded";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.problem(), row.problem);
        EXPECT_EQ(failure.pictureCount(), row.pictureCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Png, RefusedPngFile, ::testing::ValuesIn(Refused),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
