// SPDX-License-Identifier: GPL-3.0-or-later
#include "CutOutPhoto.h"
#include "DecodeOutcome.h"
#include "ExifFixture.h"
#include "JpegFiles.h"
#include "JxlCodec.h"
#include "JxlDecoding.h"
#include "JxlFiles.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PhotoLikePicture.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"

#include <QColorSpace>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes JPEG XL files of many kinds through savedAfterOk and checks coding, pixels and metadata of
// the result. JxlVariant makes each row's file from its recipe, or from a JPEG, and the tests
// compare jxlFacts and decoded pixels before and after. Lossless rows must match exactly, in both
// bytes of the sixteen-bit channels, while lossy rows must stay close in PSNR and size. The tests
// after that cover a codestream box without a stated size, orientation, a large lossy picture,
// format sniffing and files that must be refused.
constexpr QSize PictureSize(320, 240);
// Given to savedAfterOk and literalSwirl alike; the comparison means something only while both get
// the same amount.
constexpr double Twist = 60;

// A photo at sixteen bits a channel whose low bytes carry a pattern of their own, so
// that a result cut to fewer bits, or deep pixels moved apart from the eight-bit ones, shows.
QImage deepPhoto(bool alpha)
{
    const QImage photo = alpha ? cutOutPhoto(PictureSize) : photoLikePicture(PictureSize.width(), PictureSize.height());
    QImage deep = photo.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < deep.height(); ++y) {
        auto *row = reinterpret_cast<QRgba64 *>(deep.scanLine(y));
        for (int x = 0; x < deep.width(); ++x) {
            // Depends on position and channel alone, so repeated calls give the same picture. At x
            // 1, y 2, channel 1 it is 37 + 22 + 71 = 130; larger sums wrap at 256.
            const auto low = [&](int channel) { return quint16((x * 37 + y * 11 + channel * 71) & 0xFF); };
            const QRgba64 p = row[x];
            // The high byte stays the photo's and only the low one is replaced, so at eight bits
            // the picture still looks like the photo. Without alpha the pixel must be fully
            // opaque, so alpha gets no pattern.
            row[x] = QRgba64::fromRgba64(quint16(p.red() & 0xFF00) | low(0), quint16(p.green() & 0xFF00) | low(1),
                                         quint16(p.blue() & 0xFF00) | low(2),
                                         alpha ? quint16(p.alpha() & 0xFF00) | low(3) : 0xFFFF);
        }
    }
    return deep;
}

// One byte of every sixteen-bit channel (the high one, or the low one) as an eight-bit
// picture, so that the literal walk, which moves eight-bit colours, can move deep ones.
QImage byteOf(const QImage &deep, bool high)
{
    const QImage wide = deep.convertToFormat(QImage::Format_RGBA64);
    // ARGB32 is not premultiplied, so the alpha byte, which may be any value in the low plane,
    // does not alter the colour bytes beside it.
    QImage bytes(wide.size(), QImage::Format_ARGB32);
    // For 0x12AB the high part is 0x12 and the low part 0xAB.
    const auto part = [high](quint16 value) { return high ? value >> 8 : value & 0xFF; };
    for (int y = 0; y < wide.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgba64 *>(wide.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(bytes.scanLine(y));
        for (int x = 0; x < wide.width(); ++x)
            to[x] = qRgba(part(from[x].red()), part(from[x].green()), part(from[x].blue()), part(from[x].alpha()));
    }
    return bytes;
}

// A colour description libjxl cannot put in its own fields: the file carries the profile.
QByteArray proPhotoTransferProfile()
{
    return QColorSpace(QColorSpace::Primaries::AdobeRgb, QColorSpace::TransferFunction::ProPhotoRgb).iccProfile();
}

struct JxlRow
{
    const char *name;
    JxlRecipe recipe;
    // When set, the file comes from jxlFromJpeg and the recipe serves only as a statement of what
    // the result should be like.
    bool fromJpeg = false;
};

std::ostream &operator<<(std::ostream &out, const JxlRow &row)
{
    return out << row.name;
}

// Begins with the defaults, lossless eight-bit colour without alpha, so that a row names only its
// differences.
JxlRecipe recipe(const std::function<void(JxlRecipe &)> &change)
{
    JxlRecipe result;
    change(result);
    return result;
}

// Writes the same orientation to the codestream, EXIF and XMP, so the three agree in the original.
// The EXIF also gets a thumbnail.
void withMetadata(JxlRecipe &r, int orientation)
{
    r.orientation = orientation;
    r.exif = cameraExif({orientation, PictureSize, false, true});
    r.xmp = editorXmp(orientation, PictureSize);
}

// Rows here are compared exactly. The depths of 10 and 12 bits sit between the two sample sizes a
// picture usually has in memory, so rounding to either would show.
const JxlRow losslessRows[] = {
    {"Lossless", {}},
    {"LosslessWithAlpha", recipe([](JxlRecipe &r) { r.alpha = true; })},
    {"Lossless16Bit", recipe([](JxlRecipe &r) { r.bits = 16; })},
    {"Lossless10BitWithAlpha", recipe([](JxlRecipe &r) { r.bits = 10, r.alpha = true; })},
    {"Lossless12BitGrey", recipe([](JxlRecipe &r) { r.bits = 12, r.grey = true; })},
    {"LosslessGreyWithAlpha", recipe([](JxlRecipe &r) { r.grey = r.alpha = true; })},
    {"LosslessWithIccProfile", recipe([](JxlRecipe &r) { r.icc = proPhotoTransferProfile(); })},
    {"LosslessWithExifAndXmp", recipe([](JxlRecipe &r) { withMetadata(r, 1); })},
    {"LosslessWithBrotliExifAndXmp", recipe([](JxlRecipe &r) { withMetadata(r, 1), r.brotliBoxes = true; })},
    {"LosslessTurnedQuarter", recipe([](JxlRecipe &r) { withMetadata(r, 6); })},
};

// Each row must switch lossless off itself, since it is the default and the tests choose exact or
// approximate comparison by that flag.
const JxlRow lossyRows[] = {
    {"LossyDistance1", recipe([](JxlRecipe &r) { r.lossless = false; })},
    {"LossyDistance3", recipe([](JxlRecipe &r) { r.lossless = false, r.distance = 3; })},
    {"LossyDistanceHalf", recipe([](JxlRecipe &r) { r.lossless = false, r.distance = 0.5; })},
    {"LossyWithAlpha", recipe([](JxlRecipe &r) { r.lossless = false, r.alpha = true; })},
    {"Lossy10Bit", recipe([](JxlRecipe &r) { r.lossless = false, r.bits = 10; })},
    {"LossyWithIccProfile", recipe([](JxlRecipe &r) { r.lossless = false, r.icc = proPhotoTransferProfile(); })},
    {"LossyWithBrotliExifAndXmp",
     recipe([](JxlRecipe &r) { r.lossless = false, withMetadata(r, 1), r.brotliBoxes = true; })},
    {"FromJpeg", recipe([](JxlRecipe &r) { r.lossless = false; }), true},
};

class JxlVariant : public ::testing::TestWithParam<JxlRow>
{
protected:
    const JxlRecipe &recipe() const { return GetParam().recipe; }
    // Encodes on each call, so tests that need the file twice hold on to it. The recipe's alpha
    // also picks the picture, a cut-out instead of a full photo.
    QByteArray original() const
    {
        if (GetParam().fromJpeg)
            return jxlFromJpeg(jpegFile(photoLikePicture(PictureSize.width(), PictureSize.height()), JpegRecipe{}));
        return jxlFile(deepPhoto(recipe().alpha), recipe());
    }
};

TEST_P(JxlVariant, OkAtZeroKeepsTheVariant)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    ASSERT_EQ(sniffPictureFormat(saved), PictureFormat::JpegXl);
    const JxlFacts before = jxlFacts(file), after = jxlFacts(saved);
    EXPECT_EQ(after.bits, before.bits);
    EXPECT_EQ(after.alphaBits, before.alphaBits);
    EXPECT_EQ(after.colourChannels, before.colourChannels);
    // Checked against the recipe and not the original, so that a lossless file saved as lossy, or
    // the reverse, is caught by what the row asks for.
    EXPECT_EQ(after.usesOriginalProfile, recipe().lossless) << "lossless";
    EXPECT_EQ(after.colourAsIcc, before.colourAsIcc);
    EXPECT_EQ(after.colour, before.colour) << "colour description";
    // Also expected of the row with orientation 6: the turn is to be carried out in the pixels,
    // not passed on as a flag.
    EXPECT_EQ(after.orientation, 1);
    // Holds for the FromJpeg row too, whose original has this data: it would rebuild the old JPEG
    // and not the saved picture.
    EXPECT_FALSE(after.jpegReconstruction);
}

TEST_P(JxlVariant, OkAtZeroKeepsThePicture)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    const QImage before = decodedPixels(file), after = decodedPixels(saved);
    if (recipe().lossless) {
        EXPECT_TRUE(samePixels(after, before));
        // The comparison above covers eight-bit pixels; this one catches a deep picture whose
        // lower bits were lost or shifted on the way.
        EXPECT_TRUE(samePixels(byteOf(deepJxlPixels(saved), false), byteOf(deepJxlPixels(file), false)))
            << "the low bytes";
    } else {
        EXPECT_GE(psnr(shownOverBlack(after), shownOverBlack(before)), 38);
        // Size is checked for lossy files only, and in both directions, so neither a bloated file
        // nor one squeezed smaller than the original passes.
        EXPECT_LE(std::abs(double(saved.size()) / double(file.size()) - 1), 0.15)
            << saved.size() << " bytes saved from " << file.size();
    }
}

TEST_P(JxlVariant, OkKeepsTheMetadataAsTheResultNeedsIt)
{
    const QByteArray saved = savedAfterOk(original(), Twist);
    const JxlFacts after = jxlFacts(saved);
    // The expected EXIF needs the dimensions of the saved picture, which is why it is decoded
    // here.
    EXPECT_EQ(after.exif, exifForResult(recipe().exif, decodedPixels(saved).size()));
    EXPECT_EQ(after.xmp, xmpForResult(recipe().xmp));
    EXPECT_EQ(exifOrientation(after.exif), 1);
    // The flag can be true only if the box exists, so a recipe that asks for Brotli but has no
    // EXIF expects false. The same goes for XMP below.
    EXPECT_EQ(after.exifCompressed, recipe().brotliBoxes && !recipe().exif.isEmpty());
    EXPECT_EQ(after.xmpCompressed, recipe().brotliBoxes && !recipe().xmp.isEmpty());
}

TEST_P(JxlVariant, OkAtSixtyIsTheSwirlOfTheOriginal)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, Twist);
    const QImage expected = literalSwirl(decodedPixels(file), Twist);
    if (recipe().lossless) {
        EXPECT_TRUE(samePixels(decodedPixels(saved), expected));
        // Each byte plane is moved by itself and compared with the same plane of the result. This
        // works because the walk moves whole colours; blending neighbours would carry from the low
        // byte into the high one.
        for (const bool high : {true, false})
            EXPECT_TRUE(
                samePixels(byteOf(deepJxlPixels(saved), high), literalSwirl(byteOf(deepJxlPixels(file), high), Twist)))
                << (high ? "the high bytes" : "the low bytes");
    } else {
        // A lower bar than the 38 asked at zero, as the picture has been moved before being coded
        // with loss again.
        EXPECT_GE(psnr(shownOverBlack(decodedPixels(saved)), shownOverBlack(expected)), 32);
    }
}

// The two tables share one fixture and its tests; the prefixes Lossless and Lossy keep their test
// names apart.
INSTANTIATE_TEST_SUITE_P(Lossless, JxlVariant, ::testing::ValuesIn(losslessRows),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Lossy, JxlVariant, ::testing::ValuesIn(lossyRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Orientation 6 in the codestream: the saved pixels are exactly the stored ones turned
// a quarter clockwise, and the file says it is upright.
// The file with its last box, a codestream box, marked as running to the file's end: a
// size of 0, as the box format allows. Null when the last box holds no codestream.
QByteArray withCodestreamToTheEnd(QByteArray file)
{
    qsizetype last = -1;
    // Steps from box to box by their sizes and stops when fewer than eight bytes, a size and a
    // type, are left.
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + at);
        // Sizes under 8 have special meanings: 0 already runs to the end, and 1 puts a 64-bit size
        // after the type. Neither can be stepped over here, so the answer is null.
        if (size < 8)
            return {};
        last = at;
        at += size;
    }
    const QByteArray type = file.mid(last + 4, 4);
    // An input too short for one box leaves last at -1, which the first test catches before data
    // is written at a negative position.
    if (last < 0 || (type != "jxlc" && type != "jxlp"))
        return {};
    // Only the four size bytes change, so the file keeps its length and the box still ends where
    // it did.
    qToBigEndian<quint32>(0, file.data() + last);
    return file;
}

// The lossy search aims at the original's own bytes: a codestream box of size 0 once
// counted as none, and the picture was saved at the worst quality.
TEST(JxlContainer, CodestreamBoxRunningToTheEndCountsAsThePicturesBytes)
{
    JxlRecipe recipe;
    recipe.lossless = false;
    // The EXIF is there to force a container; without it jxlFile would write a bare codestream
    // with no box to change.
    recipe.exif = cameraExif({1, QSize(64, 48), false, true});
    const QByteArray bounded = jxlFile(photoLikePicture(64, 48), recipe);
    const QByteArray unbounded = withCodestreamToTheEnd(bounded);
    ASSERT_FALSE(unbounded.isEmpty()) << "the file's last box holds no codestream";
    const qint64 expected = decodedJxl(bounded).codestreamBytes;
    // Without this, two counts of 0 would agree and the test would pass for the wrong reason.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(decodedJxl(unbounded).codestreamBytes, expected);
}

TEST(JxlOrientation, TurnedPictureIsStoredUpright)
{
    JxlRecipe turned;
    withMetadata(turned, 6);
    const QByteArray file = jxlFile(deepPhoto(false), turned);

    const QByteArray saved = savedAfterOk(file, 0);

    // Exact equality is possible because the default recipe is lossless. Both sides are read
    // without applying the orientation, so the quarter turn must be in the saved pixels
    // themselves.
    EXPECT_TRUE(samePixels(storedJxlPixels(saved), storedJxlPixels(file).transformed(QTransform().rotate(90))));
    EXPECT_EQ(jxlFacts(saved).orientation, 1);
}

// Large enough that its quality is searched on tiles spread over it, not on the whole.
TEST(JxlLargeLossyPicture, OkAtZeroKeepsItsSizeAndPicture)
{
    JxlRecipe lossy;
    lossy.lossless = false;
    const QByteArray file = jxlFile(photoLikePicture(1800, 1300), lossy);

    const QByteArray saved = savedAfterOk(file, 0);

    EXPECT_GE(psnr(decodedPixels(saved), decodedPixels(file)), 38);
    EXPECT_LE(std::abs(double(saved.size()) / double(file.size()) - 1), 0.15)
        << saved.size() << " bytes saved from " << file.size();
}

struct SniffRow
{
    const char *name;
    // A function and not the bytes, so that encoding happens when the test runs and not while the
    // test program registers its cases.
    std::function<QByteArray()> bytes;
};

std::ostream &operator<<(std::ostream &out, const SniffRow &row)
{
    return out << row.name;
}

class JxlSniffing : public ::testing::TestWithParam<SniffRow>
{ };

TEST_P(JxlSniffing, IsSniffedAsJpegXl)
{
    EXPECT_EQ(sniffPictureFormat(GetParam().bytes()), PictureFormat::JpegXl);
}

INSTANTIATE_TEST_SUITE_P(Files, JxlSniffing,
                         ::testing::Values(SniffRow{"Codestream", [] { return jxlFile(deepPhoto(false), {}); }},
                                           SniffRow{"Container",
                                                    [] {
                                                        // Metadata makes jxlFile write a container, while
                                                        // the row above has none and gives a bare
                                                        // codestream: the two begin with different bytes and
                                                        // both must be recognised.
                                                        return jxlFile(deepPhoto(false), recipe([](JxlRecipe &r) {
                                                                           withMetadata(r, 1);
                                                                       }));
                                                    }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(JxlSniffing, ContainerCutInItsSignatureIsACutPicture)
{
    // Seven bytes are only part of the signature, so the format cannot be told yet, but they must
    // still count as the start of a picture.
    EXPECT_TRUE(isCutBeforeItsFormatShows(JxlCodec::ContainerSignature.first(7).toByteArray()));
}

QByteArray sideBeyondTheLimit()
{
    // One pixel too wide and a single row high, so the limit on a side is exceeded while the
    // number of pixels stays small.
    return jxlFile(QImage(MaxPictureSide + 1, 1, QImage::Format_RGBA64), {});
}

class RefusedJxl : public ::testing::TestWithParam<RefusedFile>
{ };

TEST_P(RefusedJxl, IsRefusedForWhatIsWrongWithIt)
{
    // Compares the whole outcome, so a file refused for another reason than the row's fails as
    // well as one that decodes.
    EXPECT_EQ(decodeOutcome(JxlCodec(), GetParam().bytes()), refusedAs(GetParam().problem, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedJxl,
    ::testing::Values(RefusedFile{"AnimationOfThreeFrames", [] { return animatedJxl(3); },
                                  DecodeProblem::SeveralPictures},
                      RefusedFile{"CutInHalf",
                                  [] {
                                      // Half of a valid bare codestream: the beginning is intact,
                                      // so it is still recognised as JPEG XL and the loss shows
                                      // only during decoding.
                                      QByteArray f = jxlFile(deepPhoto(false), {});
                                      return f.left(f.size() / 2);
                                  },
                                  DecodeProblem::Damaged},
                      RefusedFile{"ContainerWithoutCodestream",
                                  [] { return JxlCodec::ContainerSignature.toByteArray(); }, DecodeProblem::Damaged},
                      RefusedFile{"SideBeyondTheLimit", sideBeyondTheLimit, DecodeProblem::TooLarge}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
