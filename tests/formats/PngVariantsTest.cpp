#include "DeepPixels.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PictureCodec.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"
#include "PngFixture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

constexpr double Twist = 60;

struct PngRow
{
    const char *name;
    PngFixtureSpec spec;
};

PngFixtureSpec spec(int colourType, int bitDepth, bool transparency = false, bool interlaced = false)
{
    PngFixtureSpec s;
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.transparency = transparency;
    s.interlaced = interlaced;
    return s;
}

PngFixtureSpec withEveryMetadataChunk(PngFixtureSpec s)
{
    s.everyMetadataChunk = true;
    return s;
}

PngFixtureSpec withColourAndTimeChunks(PngFixtureSpec s)
{
    s.colourAndTimeChunks = true;
    return s;
}

const PngRow Rows[] = {
    {"Grey1", spec(0, 1)},
    {"Grey2", spec(0, 2)},
    {"Grey4", spec(0, 4)},
    {"Grey8", spec(0, 8)},
    {"Grey16", spec(0, 16)},
    {"Grey8WithTransparentLevel", spec(0, 8, true)},
    {"Grey16WithTransparentLevel", spec(0, 16, true)},
    {"GreyAlpha8", spec(4, 8)},
    {"GreyAlpha16", spec(4, 16)},
    {"Rgb8", spec(2, 8)},
    {"Rgb16", spec(2, 16)},
    {"Rgb8WithTransparentColour", spec(2, 8, true)},
    {"Rgb16WithTransparentColour", spec(2, 16, true)},
    {"Rgba8", spec(6, 8)},
    {"Rgba16", spec(6, 16)},
    {"Palette1", spec(3, 1)},
    {"Palette2", spec(3, 2)},
    {"Palette4", spec(3, 4)},
    {"Palette8", spec(3, 8)},
    {"Palette1WithTransparency", spec(3, 1, true)},
    {"Palette2WithTransparency", spec(3, 2, true)},
    {"Palette4WithTransparency", spec(3, 4, true)},
    {"Palette8WithTransparency", spec(3, 8, true)},
    {"InterlacedRgb8", spec(2, 8, false, true)},
    {"InterlacedRgba16", spec(6, 16, false, true)},
    {"InterlacedPalette4WithTransparency", spec(3, 4, true, true)},
    {"InterlacedGrey1", spec(0, 1, false, true)},
    {"Rgb8WithEveryMetadataChunk", withEveryMetadataChunk(spec(2, 8))},
    {"Rgba16WithEveryMetadataChunk", withEveryMetadataChunk(spec(6, 16))},
    {"Rgba8WithColourTimeAndPrivateChunks", withColourAndTimeChunks(spec(6, 8))},
};

void PrintTo(const PngRow &row, std::ostream *out)
{
    *out << row.name;
}

class PngVariant : public ::testing::TestWithParam<PngRow>
{
protected:
    PngVariant()
        : fixture(makePngFixture(GetParam().spec))
    {
    }
    PngFixture fixture;
};

int fixtureOrientation(const PngFixtureSpec &spec)
{
    return spec.everyMetadataChunk ? exifOrientation(fixtureExif()) : 1;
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
    if (orientation >= 5 && !original.physical.isEmpty()) {
        const QList<QByteArray> values = original.physical.split(' ');
        expected.physical = values[1] + ' ' + values[0] + ' ' + values[2] + ' ';
    }
    // A private chunk marked unsafe to copy does not survive an edit of the pixels.
    expected.unknownChunks.removeIf([](const QByteArray &chunk) { return chunk.startsWith("vrLX"); });
    expected.time.clear();
    return expected;
}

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

TEST_P(PngVariant, ReadsEveryPixelAtItsDepth)
{
    const Picture picture = decodePicture(fixture.file, QStringLiteral("fixture"));
    const int orientation = fixtureOrientation(GetParam().spec);
    EXPECT_TRUE(samePixels(picture.image, turnedUpright(fixture.pixels, orientation)));
    EXPECT_EQ(picture.deep, turnedUpright(fixture.deep, orientation));
}

TEST_P(PngVariant, ValueZeroGivesTheSameFileContentsBack)
{
    const QByteArray saved = savedAfterOk(fixture.file, 0);
    const int orientation = fixtureOrientation(GetParam().spec);
    const Picture reread = decodePicture(saved, QStringLiteral("saved"));
    EXPECT_TRUE(samePixels(reread.image, turnedUpright(fixture.pixels, orientation)));
    EXPECT_EQ(reread.deep, turnedUpright(fixture.deep, orientation));
    const PngFacts facts = pngFactsOf(saved);
    expectSameFacts(facts, expectedFacts(pngFactsOf(fixture.file), reread.image.size(), orientation));
    if (facts.hasTime) {
        EXPECT_NE(facts.time, pngFactsOf(fixture.file).time) << "tIME tells when the picture was last changed";
    }
}

TEST_P(PngVariant, SwirlIsExactInTheSameVariant)
{
    const Picture original = decodePicture(fixture.file, QStringLiteral("fixture"));
    const QByteArray saved = savedAfterOk(fixture.file, Twist);
    const Picture reread = decodePicture(saved, QStringLiteral("saved"));
    EXPECT_TRUE(samePixels(reread.image, literalSwirl(original.image, Twist)));
    if (!original.deep.isNull()) {
        EXPECT_EQ(reread.deep, swirlDeepPixels(original.deep, Twist));
    }
    expectSameFacts(pngFactsOf(saved),
                    expectedFacts(pngFactsOf(fixture.file), reread.image.size(), fixtureOrientation(GetParam().spec)));
}

// Size optimisers store some drawings unfiltered, because that compresses them best.
TEST(PngFilters, UnfilteredRowsStayUnfiltered)
{
    PngFixtureSpec unfiltered = spec(2, 8);
    unfiltered.unfiltered = true;
    const QByteArray saved = savedAfterOk(makePngFixture(unfiltered).file, Twist);
    EXPECT_EQ(pngRowFilterTypes(saved), QByteArray(unfiltered.height, '\0'));
}

TEST(PngFilters, FilteredRowsAreFilteredRowByRow)
{
    const QByteArray saved = savedAfterOk(makePngFixture(spec(2, 8)).file, Twist);
    EXPECT_NE(pngRowFilterTypes(saved), QByteArray(spec(2, 8).height, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Png, PngVariant, ::testing::ValuesIn(Rows),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Files the codec refuses ----

QByteArray chunk(QByteArrayView type, QByteArrayView data)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    bytes += type.toByteArray() + data.toByteArray();
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + 4), uInt(bytes.size() - 4))),
                          crc.data());
    return bytes + crc;
}

constexpr qsizetype HeaderEnd = 8 + 25; // signature and IHDR

QByteArray plainPng()
{
    return makePngFixture(spec(2, 8)).file;
}

QByteArray inserted(const QByteArray &png, const QByteArray &chunks)
{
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
    return chunk("fcTL", QByteArray(26, '\0'));
}

struct RefusedPng
{
    const char *name;
    QByteArray (*file)();
    DecodeProblem problem;
    int pictureCount;
};

void PrintTo(const RefusedPng &row, std::ostream *out)
{
    *out << row.name;
}

const RefusedPng Refused[] = {
    {"Empty", [] { return QByteArray(); }, DecodeProblem::Damaged, 0},
    {"SignatureOnly", [] { return plainPng().left(8); }, DecodeProblem::Damaged, 0},
    {"CutAfterHeader", [] { return plainPng().left(HeaderEnd); }, DecodeProblem::Damaged, 0},
    {"CutInHalf", [] { const QByteArray png = plainPng(); return png.left(png.size() / 2); }, DecodeProblem::Damaged, 0},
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
         return png.left(length) + chunk("IDAT", data.left(data.size() / 2)) + png.mid(length + 12 + dataSize);
     },
     DecodeProblem::Damaged, 0},
    {"UnknownCriticalChunk", [] { return inserted(plainPng(), chunk("VRLX", "data")); },
     DecodeProblem::UnsupportedVariant, 0},
    {"TooLarge",
     [] {
         QByteArray png = plainPng().left(HeaderEnd);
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
{
};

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
