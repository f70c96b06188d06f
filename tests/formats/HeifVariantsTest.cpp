// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeOutcome.h"
#include "ExifFixture.h"
#include "FormatSignatures.h"
#include "HeifCodec.h"
#include "HeifFiles.h"
#include "JpegFiles.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PhotoLikePicture.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

namespace {

// Builds HEIC and AVIF fixtures from recipes, saves them again with savedAfterOk at values 0 and
// 60, and reads both files back to compare structure, samples, metadata and pixels. Row tables
// drive the parameterised tests: HeifVariant runs over the lossy, lossless and phone tables, and
// two fixtures derived from it add one check each for the phone and the lossless rows. At 0 the
// save has to reproduce what the fixture holds; at 60 it is measured against literalSwirl of the
// decoded fixture. The remaining tests cover turning, grid joining, an unreadable auxiliary
// picture, files that must be refused, and recognition from the leading bytes.
constexpr QSize PictureSize(160, 120);

// A photo at sixteen bits a channel whose low bits vary from pixel to pixel, so that a
// deep file's samples below its top eight bits are never all alike; with alpha, a soft
// elliptical cut-out.
QImage deepPhoto(bool alpha, QSize size = PictureSize)
{
    const QImage photo = photoLikePicture(size.width(), size.height());
    QImage deep(size, QImage::Format_RGBA64);
    for (int y = 0; y < deep.height(); ++y) {
        auto *row = reinterpret_cast<QRgba64 *>(deep.scanLine(y));
        for (int x = 0; x < deep.width(); ++x) {
            const QRgb p = photo.pixel(x, y);
            // The eight-bit value becomes the high byte and a pattern of position and value the
            // low one: 100 at x = 1, y = 0 gives a low byte of 137 and so 25737. The mask keeps
            // the pattern from spilling into the high byte.
            const auto wide = [&](int value) { return quint16(value << 8 | ((x * 37 + y * 11 + value) & 0xFF)); };
            // Distance from the centre in units of an ellipse with half axes of 70.4 by 50.4
            // pixels at the default size, so r is 1 on its rim.
            const double dx = (x - size.width() / 2.0) / (size.width() * 0.44);
            const double dy = (y - size.height() / 2.0) / (size.height() * 0.42);
            const double r = std::sqrt(dx * dx + dy * dy);
            // Opaque up to r = 0.9, clear from r = 1.1, a linear ramp between: about 32767 on the
            // rim. The clamp has to come before the cast, since at the corners the ramp is far
            // below zero and would wrap round in a quint16.
            const quint16 a = alpha ? quint16(qBound(0, int((1.1 - r) * 65535 / 0.2), 65535)) : 0xFFFF;
            row[x] = QRgba64::fromRgba64(wide(qRed(p)), wide(qGreen(p)), wide(qBlue(p)), a);
        }
    }
    return deep;
}

// One line of a table. The name doubles as the test's name, and size is the coded picture's,
// before any turn the recipe asks for.
struct HeifRow
{
    const char *name;
    HeifRecipe recipe;
    QSize size = PictureSize;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the row as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const HeifRow &row)
{
    return out << row.name;
}

// Starts from the defaults of HeifRecipe, so that a row states just what differs from an eight-bit
// 4:2:0 HEIC. Inside the HeifVariant tests the member recipe() hides this function.
HeifRecipe recipe(std::function<void(HeifRecipe &)> change)
{
    HeifRecipe result;
    change(result);
    return result;
}

// The Exif and XMP are made for PictureSize, so a row with a size of its own has to build its own
// metadata, as the phone rows do.
void withMetadata(HeifRecipe &r)
{
    r.icc = smallIccProfile();
    r.exif = cameraExif({1, PictureSize, false, true});
    r.xmp = editorXmp(1, PictureSize);
    r.thumbnailSide = 32;
}

// None of these sets lossless, which sends them down the PSNR branches of the tests. The first row
// is the plain default recipe. The HDR row's colour codes 9, 16, 9 each differ from the defaults
// 1, 13, 1, so a save that fell back to the defaults would show.
const HeifRow lossyRows[] = {
    {"HeicEightBit420", {}},
    {"HeicEightBit444", recipe([](HeifRecipe &r) { r.chroma = "444"; })},
    {"HeicTenBit420", recipe([](HeifRecipe &r) { r.bitDepth = 10; })},
    {"HeicTenBitHdrWithLightLevels", recipe([](HeifRecipe &r) {
         r.bitDepth = 10, r.maxContentLight = 1000, r.primaries = 9, r.transfer = 16, r.matrix = 9;
     })},
    {"HeicLimitedRangeBt601", recipe([](HeifRecipe &r) { r.matrix = 6, r.transfer = 6, r.fullRange = false; })},
    {"HeicIccWithoutNclxAsIphonesWriteIt", recipe([](HeifRecipe &r) { r.nclx = false, r.icc = smallIccProfile(); })},
    {"HeicWithAlpha", recipe([](HeifRecipe &r) { r.alpha = true; })},
    {"HeicWithExifXmpIccAndThumbnail", recipe([](HeifRecipe &r) { withMetadata(r); })},
    {"HeicTurnedByIrot", recipe([](HeifRecipe &r) { r.orientation = 6; })},
    {"HeicMonochrome", recipe([](HeifRecipe &r) { r.monochrome = true; })},
    {"HeicGridOf64PixelTiles", recipe([](HeifRecipe &r) { r.gridTile = QSize(64, 64); })},
    {"AvifEightBit420", recipe([](HeifRecipe &r) { r.avif = true; })},
    {"AvifTenBit420", recipe([](HeifRecipe &r) { r.avif = true, r.bitDepth = 10; })},
    {"AvifTenBit422", recipe([](HeifRecipe &r) { r.avif = true, r.bitDepth = 10, r.chroma = "422"; })},
    {"AvifTenBit444", recipe([](HeifRecipe &r) { r.avif = true, r.bitDepth = 10, r.chroma = "444"; })},
    {"AvifTenBit420WithAlpha", recipe([](HeifRecipe &r) { r.avif = r.alpha = true, r.bitDepth = 10; })},
    {"AvifTenBit422WithAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.alpha = true, r.bitDepth = 10, r.chroma = "422"; })},
    {"AvifTenBit444WithAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.alpha = true, r.bitDepth = 10, r.chroma = "444"; })},
    {"AvifTenBitMonochrome", recipe([](HeifRecipe &r) { r.avif = r.monochrome = true, r.bitDepth = 10; })},
    {"AvifTwelveBitMonochromeWithAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.monochrome = r.alpha = true, r.bitDepth = 12; })},
    {"AvifTwelveBit444WithMetadata",
     recipe([](HeifRecipe &r) { r.avif = true, r.bitDepth = 12, r.chroma = "444", withMetadata(r); })},
};

// Each row has to set lossless, for the tests then demand equal samples instead of a PSNR. The
// rows also feed DeepSamplesMoveAlongTheSwirl, which counts pixels by PictureSize and turns
// nothing: they must keep the default size and orientation.
const HeifRow losslessRows[] = {
    {"AvifLossless", recipe([](HeifRecipe &r) { r.avif = r.lossless = true; })},
    {"AvifLosslessWithAlpha", recipe([](HeifRecipe &r) { r.avif = r.lossless = r.alpha = true; })},
    {"AvifLosslessPremultipliedAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.lossless = r.alpha = r.premultiplied = true; })},
    {"AvifLosslessTwelveBit", recipe([](HeifRecipe &r) { r.avif = r.lossless = true, r.bitDepth = 12; })},
    {"AvifLosslessTenBit", recipe([](HeifRecipe &r) { r.avif = r.lossless = true, r.bitDepth = 10; })},
    {"AvifLosslessTenBitWithAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.lossless = r.alpha = true, r.bitDepth = 10; })},
    {"AvifLosslessTwelveBitWithAlpha",
     recipe([](HeifRecipe &r) { r.avif = r.lossless = r.alpha = true, r.bitDepth = 12; })},
};

// The type strings written into 'auxC' and compared again after saving.
constexpr const char *GainMap = "urn:com:apple:photo:2020:aux:hdrgainmap";
constexpr const char *DepthMap = "urn:mpeg:hevc:2015:auxid:2";
constexpr const char *PortraitMatte = "urn:com:apple:photo:2018:aux:portraiteffectsmatte";

// Without a change the result is an eight-bit grey picture at half the primary's size. The test of
// change matters because calling an empty std::function throws.
HeifAuxiliaryRecipe auxiliary(const char *type, std::function<void(HeifAuxiliaryRecipe &)> change = {})
{
    HeifAuxiliaryRecipe result;
    result.type = type;
    if (change)
        change(result);
    return result;
}

// Shaped as phones write them: 512-pixel tiles, an HDR gain map in colour at half the
// size with an XMP item of its own, grey depth maps and mattes.
const HeifRow phoneRows[] = {
    {"HeicGridOf512TilesWithGainMapAndDepthMap", recipe([](HeifRecipe &r) {
         // 1024 by 512 is exactly two tiles side by side, with nothing cropped. The gain map comes
         // out at 512 by 256, the size its XMP is made for, and the depth map, at a quarter, at
         // 256 by 128.
         r.gridTile = QSize(512, 512);
         r.icc = smallIccProfile(), r.nclx = false;
         r.xmp = editorXmp(1, QSize(1024, 512));
         r.auxiliaries = {auxiliary(GainMap,
                                    [](HeifAuxiliaryRecipe &a) {
                                        a.monochrome = false;
                                        a.xmp = editorXmp(1, QSize(512, 256));
                                    }),
                          auxiliary(DepthMap, [](HeifAuxiliaryRecipe &a) { a.divisor = 4; })};
     }),
     QSize(1024, 512)},
    {"HeicGridCroppedInItsLastRowAndColumnWithGainMap", recipe([](HeifRecipe &r) {
         // 1100 by 620 needs three columns and two rows, 1536 by 1024 in tiles, of which the last
         // column shows 76 pixels and the last row 108.
         r.gridTile = QSize(512, 512);
         r.auxiliaries = {auxiliary(GainMap, [](HeifAuxiliaryRecipe &a) { a.monochrome = false; })};
     }),
     QSize(1100, 620)},
    {"HeicWithDepthMapAndAlpha", recipe([](HeifRecipe &r) { r.alpha = true, r.auxiliaries = {auxiliary(DepthMap)}; })},
    {"HeicTurnedWithDepthMapAndMatte", recipe([](HeifRecipe &r) {
         r.orientation = 6;
         r.auxiliaries = {auxiliary(DepthMap), auxiliary(PortraitMatte, [](HeifAuxiliaryRecipe &a) {
                              // A matte as large as the primary, with bytes after its type: the
                              // facts compare the whole 'auxC' payload, so losing the subtype
                              // fails the row.
                              a.divisor = 1, a.subtype = QByteArray("\x01\x02\x03", 3);
                              a.xmp = editorXmp(1, PictureSize);
                          })};
     })},
    {"HeicTurnedGridOfOblongTilesWithDepthMap", recipe([](HeifRecipe &r) {
         // 160 by 120 in tiles of 96 by 64 is two columns by two rows, and so is the turned
         // picture in tiles of 64 by 96. The count cannot reveal a missed turn here; the oblong
         // tile does.
         r.orientation = 6, r.gridTile = QSize(96, 64);
         r.auxiliaries = {auxiliary(DepthMap)};
     })},
    {"AvifTenBitWithTenBitDepthMap", recipe([](HeifRecipe &r) {
         r.avif = true, r.bitDepth = 10;
         r.auxiliaries = {auxiliary(DepthMap, [](HeifAuxiliaryRecipe &a) { a.bitDepth = 10; })};
     })},
};

// Gives the tests their row's recipe and file. The photo gets its cut-out from the same alpha flag
// that the recipe passes to the encoder, so the two cannot disagree.
class HeifVariant : public ::testing::TestWithParam<HeifRow>
{
protected:
    const HeifRecipe &recipe() const { return GetParam().recipe; }
    // Encodes afresh at each call, so a test that compares before and after calls it once and
    // keeps the bytes.
    QByteArray original() const { return heifFile(deepPhoto(recipe().alpha, GetParam().size), recipe()); }
};

// Compares what heifFacts reads from the file before and after, not the recipe with the result.
// The assertions on before come first: a failure there lies in making or reading the fixture, not
// in the save.
TEST_P(HeifVariant, OkAtZeroKeepsTheVariant)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    ASSERT_EQ(sniffPictureFormat(saved), PictureFormat::Heif);
    const HeifFacts before = heifFacts(file), after = heifFacts(saved);
    ASSERT_EQ(before.topLevelImages, 1) << "the fixture";
    // heifFacts reports -1 where there is no nclx description, so the rows without one also prove
    // that none is made up.
    ASSERT_EQ(before.primaries, recipe().nclx ? recipe().primaries : -1) << "the fixture's nclx";
    // For a row without a grid both sides have to be a default QSize, which is -1 by -1; a tile of
    // 0 by 0 would not compare equal.
    ASSERT_EQ(before.grid.tile, recipe().gridTile) << "the fixture's grid";
    EXPECT_EQ(after.topLevelImages, 1);
    EXPECT_EQ(after.avif, before.avif);
    EXPECT_EQ(after.bitDepth, before.bitDepth);
    EXPECT_EQ(after.chroma, before.chroma) << "heif_chroma";
    EXPECT_EQ(after.alpha, before.alpha);
    EXPECT_EQ(after.premultiplied, before.premultiplied);
    EXPECT_EQ(after.primaries, before.primaries);
    EXPECT_EQ(after.transfer, before.transfer);
    EXPECT_EQ(after.matrix, before.matrix);
    EXPECT_EQ(after.fullRange, before.fullRange);
    EXPECT_EQ(after.icc, before.icc);
    EXPECT_EQ(after.thumbnails, before.thumbnails);
    EXPECT_EQ(after.maxContentLight, before.maxContentLight);
    EXPECT_EQ(after.maxAverageLight, before.maxAverageLight);
    // A turned grid is stored upright: its rows are the columns it had.
    HeifGridLayout uprightGrid = before.grid;
    // A turned row without a grid passes through here unharmed: its zero counts swap with each
    // other and the default tile is the same transposed. Orientation 6 is the one turn handled, so
    // a row with another needs its own case here, below and in turnedAsRecipe.
    if (recipe().orientation == 6) {
        std::swap(uprightGrid.columns, uprightGrid.rows);
        uprightGrid.tile.transpose();
    }
    EXPECT_EQ(after.grid, uprightGrid);
    ASSERT_EQ(before.auxiliaries.size(), recipe().auxiliaries.size()) << "the fixture's auxiliary pictures";
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(after.auxiliaries.size(), before.auxiliaries.size());
    for (size_t i = 0; i < before.auxiliaries.size(); ++i) {
        // Stored upright, as the primary is.
        HeifAuxiliaryFacts upright = before.auxiliaries[i];
        // A matte coded at 160 by 120 has to come back as 120 by 160. The other facts, metadata
        // bytes included, must stay equal as they are.
        if (recipe().orientation == 6)
            upright.size.transpose();
        EXPECT_EQ(after.auxiliaries[i], upright) << "auxiliary picture " << i;
    }
}

TEST_P(HeifVariant, OkAtZeroKeepsThePicture)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 0);
    if (recipe().lossless) {
        int channels = 0;
        // Compared at the file's own depth, as an eight-bit comparison would miss changes in the
        // low bits of ten- and twelve-bit rows.
        const std::vector<quint16> before = heifSamples(file, &channels), after = heifSamples(saved, &channels);
        // std::mismatch walks the second range for as long as the first, so the lengths have to
        // agree before it runs.
        ASSERT_EQ(after.size(), before.size());
        const auto differs = std::mismatch(after.begin(), after.end(), before.begin());
        // The message is evaluated only on failure, so the end iterator is not dereferenced when
        // the samples agree. With four channels, a difference at index 10 is reported as sample 2
        // of pixel 2.
        EXPECT_TRUE(differs.first == after.end()) << "sample " << (differs.first - after.begin()) % channels
                                                  << " of pixel " << (differs.first - after.begin()) / channels << ": "
                                                  << *differs.first << " instead of " << *differs.second;
    } else {
        const double kept = psnr(decodedPixels(saved), decodedPixels(file));
        std::cout << GetParam().name << ": PSNR " << kept << " dB at value 0\n";
        EXPECT_GE(kept, 38);
        // Guards the other side of the PSNR limit: a save at needlessly high quality would pass
        // that but grow the file. A fixture of 100000 bytes may come back with 85000 to 115000.
        EXPECT_LE(std::abs(double(saved.size()) / double(file.size()) - 1), 0.15)
            << saved.size() << " bytes saved from " << file.size();
    }
}

TEST_P(HeifVariant, OkAtSixtyIsTheSwirlOfTheOriginal)
{
    const QByteArray file = original();
    // The expected picture is swirled from the decoded fixture, not from deepPhoto, so what the
    // fixture's own coding lost does not count against the save.
    const QImage swirled = decodedPixels(savedAfterOk(file, 60)), expected = literalSwirl(decodedPixels(file), 60);
    if (recipe().lossless) {
        EXPECT_TRUE(samePixels(swirled, expected));
    } else {
        const double near = psnr(swirled, expected);
        std::cout << GetParam().name << ": PSNR " << near << " dB against the literal swirl at value 60\n";
        EXPECT_GE(near, 32);
    }
}

TEST_P(HeifVariant, OkKeepsTheMetadataAsTheResultNeedsIt)
{
    const QByteArray saved = savedAfterOk(original(), 60);
    const HeifFacts after = heifFacts(saved);
    // The size passed is the saved picture's, which for a turned row has its sides exchanged
    // against the recipe's.
    EXPECT_EQ(after.exif, exifForResult(recipe().exif, decodedPixels(saved).size()));
    EXPECT_EQ(after.xmp, xmpForResult(recipe().xmp));
    // Required of the turned rows too: their pixels are stored upright, and an orientation left in
    // the Exif would turn them a second time.
    EXPECT_EQ(exifOrientation(after.exif), 1);
}

// Joins the pieces in the order they arrive, so the streaming encode can be compared with the one
// that returns its bytes.
class MemorySink : public ByteSink
{
public:
    void append(const char *data, qsizetype size) override { bytes.append(data, size); }
    QByteArray bytes;
};

// A picture handed over to the encoder, which lets its pixels go as soon as libheif
// has its own planes, is written as the same bytes as one the caller keeps.
TEST_P(HeifVariant, HandedOverSavesAsAKeptPictureDoes)
{
    const Picture kept = decodePicture(original(), QStringLiteral("fixture"));
    const PictureCodec &codec = codecFor(PictureFormat::Heif);
    const QByteArray fromKept = codec.encode(kept);
    // Pixels of its own, so that the encoder holds their last copy.
    Picture handedOver = kept;
    // QImage shares its pixels between copies, so after the plain assignment kept would still hold
    // them and the encoder could never release the last reference. copy() separates the two.
    handedOver.image = kept.image.copy();
    handedOver.deep = kept.deep.copy();
    MemorySink sink;
    codec.encode(std::move(handedOver), sink);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of two whole
    // files.
    EXPECT_TRUE(sink.bytes == fromKept) << sink.bytes.size() << " bytes handed over, " << fromKept.size() << " kept";
}

// The last argument names each test after its row instead of its index. GoogleTest wants these
// names unique within a suite and made of letters, digits and underscores, which binds the names
// in the tables.
INSTANTIATE_TEST_SUITE_P(Lossy, HeifVariant, ::testing::ValuesIn(lossyRows),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Lossless, HeifVariant, ::testing::ValuesIn(losslessRows),
                         [](const auto &info) { return std::string(info.param.name); });
// The phone rows get the general tests here. The later instantiation of PhoneHeifVariant does not
// bring them along, since a TEST_P belongs to the fixture it names.
INSTANTIATE_TEST_SUITE_P(Phone, HeifVariant, ::testing::ValuesIn(phoneRows),
                         [](const auto &info) { return std::string(info.param.name); });

// An auxiliary picture as it lies over the upright primary.
QImage turnedAsRecipe(const QImage &picture, int orientation)
{
    // QTransform turns clockwise for positive angles, as the y axis of an image points down.
    return orientation == 6 ? picture.transformed(QTransform().rotate(90)) : picture;
}

// Inherits recipe() and original() but not the tests of HeifVariant; it exists so that the check
// below runs over rows with auxiliary pictures alone.
class PhoneHeifVariant : public HeifVariant
{ };

// Each is swirled at its own size with the same twist, so that it still lies over the
// swirled picture: near the literal walk of what it was, far from what it was.
TEST_P(PhoneHeifVariant, EachAuxiliaryPictureIsSwirledAlong)
{
    const QByteArray file = original();
    const QByteArray saved = savedAfterOk(file, 60);
    ASSERT_EQ(heifFacts(saved).auxiliaries.size(), recipe().auxiliaries.size());
    for (int i = 0; i < int(recipe().auxiliaries.size()); ++i) {
        // heifAuxiliaryPixels returns the picture as coded, so the fixture's has to be turned by
        // hand. The saved one is stored upright already and is taken as it is.
        const QImage before = turnedAsRecipe(heifAuxiliaryPixels(file, i), recipe().orientation);
        const QImage after = heifAuxiliaryPixels(saved, i);
        ASSERT_EQ(after.size(), before.size()) << "auxiliary picture " << i;
        const double swirled = psnr(after, literalSwirl(before, 60)), unswirled = psnr(after, before);
        std::cout << GetParam().name << " " << recipe().auxiliaries[size_t(i)].type.constData() << ": PSNR " << swirled
                  << " dB against the literal swirl, " << unswirled << " dB against the original\n";
        EXPECT_GE(swirled, 32) << "auxiliary picture " << i;
        // With 36 dB against the swirl, the original has to stay below 30. Six decibels are about
        // twice the root mean square error, enough to tell a swirled picture from one saved
        // untouched or too smooth to show the difference.
        EXPECT_LT(unswirled, swirled - 6) << "auxiliary picture " << i;
    }
}

// The grey picture's HEVC configuration made to say nine bits a sample, a depth no
// encoder writes back: the first 'hvcC' whose chroma format is monochrome.
QByteArray withGreyPictureOfNineBits(QByteArray file)
{
    // Both offsets count from the 'h' of the type: its four letters, then the position within the
    // configuration record.
    constexpr qsizetype ChromaFormat = 4 + 16, LumaDepth = 4 + 17; // from the box type
    for (qsizetype at = file.indexOf("hvcC"); at >= 0; at = file.indexOf("hvcC", at + 4)) {
        // The low two bits hold the chroma format, 0 for monochrome. The 4:2:0 primary has 1
        // there, so its configuration is passed over and stays readable.
        if ((quint8(file[at + ChromaFormat]) & 0x03) == 0) {
            // The low three bits hold the depth less eight, so 1 means nine bits; the upper five
            // are reserved and set.
            file[at + LumaDepth] = char(0xF8 | 1);
            break;
        }
    }
    return file;
}

TEST(HeifAuxiliaryPicture, OneThatCannotBeReadIsLeftOutAndTheFileSaved)
{
    HeifRecipe withDepth;
    withDepth.auxiliaries = {auxiliary(DepthMap)};
    const QByteArray file = withGreyPictureOfNineBits(heifFile(deepPhoto(false), withDepth));
    // The altered file still lists its depth map, so its absence after the save is the doing of
    // the save and not of the fixture.
    ASSERT_EQ(heifFacts(file).auxiliaries.size(), 1u) << "the fixture";

    const QByteArray saved = savedAfterOk(file, 60);

    EXPECT_EQ(heifFacts(saved).topLevelImages, 1);
    EXPECT_TRUE(heifFacts(saved).auxiliaries.empty());
    // The primary still has to be swirled properly: losing the auxiliary picture must not cost it
    // anything.
    EXPECT_GE(psnr(decodedPixels(saved), literalSwirl(decodedPixels(file), 60)), 32);
}

INSTANTIATE_TEST_SUITE_P(Phone, PhoneHeifVariant, ::testing::ValuesIn(phoneRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Each pixel's colour is its own index, so that after the literal walk each pixel names
// the source pixel that landed on it.
QImage indexPicture(QSize size)
{
    // The index has to fit the 24 colour bits; at the default size the largest is 19199. Pixel (3,
    // 2) gets 2 * 160 + 3 = 323. Reading it back works because literalSwirl moves whole pixels: a
    // blended colour would name some unrelated pixel.
    QImage indexes(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            indexes.setPixel(x, y, 0xFF000000u | quint32(y * size.width() + x));
    }
    return indexes;
}

class LosslessHeifVariant : public HeifVariant
{ };

// Checks at full depth what the comparison of decoded pixels at value 60 cannot promise: each
// stored sample, low bits and alpha included, equals the one at its source pixel.
TEST_P(LosslessHeifVariant, DeepSamplesMoveAlongTheSwirl)
{
    const QByteArray file = original();
    int channels = 0;
    const std::vector<quint16> before = heifSamples(file, &channels);
    const std::vector<quint16> after = heifSamples(savedAfterOk(file, 60), &channels);
    const QImage landed = literalSwirl(indexPicture(PictureSize), 60);
    ASSERT_EQ(after.size(), before.size());
    for (int y = 0; y < PictureSize.height(); ++y) {
        for (int x = 0; x < PictureSize.width(); ++x) {
            // The mask drops the opaque alpha byte and leaves the index. If the pixel names 323
            // and there are four channels, its samples are compared with those from 1292 on in the
            // original.
            const qsizetype from = landed.pixel(x, y) & 0xFFFFFF, to = y * PictureSize.width() + x;
            for (int c = 0; c < channels; ++c) {
                // Stops at the first difference; going on could report one failure for each of up
                // to 76800 samples.
                ASSERT_EQ(after[to * channels + c], before[from * channels + c])
                    << "sample " << c << " of pixel (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lossless, LosslessHeifVariant, ::testing::ValuesIn(losslessRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The primary picture is shown as a viewer shows it: turned by irot, then swirled.
TEST(HeifOrientation, IrotIsAppliedAndNotWrittenAgain)
{
    HeifRecipe turned;
    // Lossless, so that the comparison below can ask for equal pixels. The upright recipe is
    // copied after this and differs in the orientation alone.
    turned.avif = turned.lossless = true;
    turned.orientation = 6; // a quarter turn clockwise
    HeifRecipe upright = turned;
    upright.orientation = 1;
    const QByteArray file = heifFile(deepPhoto(false), turned);

    const QImage saved = decodedPixels(savedAfterOk(file, 0));

    // Catches a turn written again as well: the decoder would then turn the picture twice and give
    // back 160 by 120.
    EXPECT_EQ(saved.size(), PictureSize.transposed());
    EXPECT_TRUE(
        samePixels(saved, decodedPixels(heifFile(deepPhoto(false), upright)).transformed(QTransform().rotate(90))));
}

// Tiles joined in their places and cut to the grid's size: the picture is the photo the
// tiles were cut from, to within what coding them lost.
TEST(HeifGrid, TilesAreJoinedInPlace)
{
    HeifRecipe grid;
    // Three columns by two rows, 192 by 128 in tiles; the last column shows 32 pixels of its width
    // and the last row 56 of its height.
    grid.gridTile = QSize(64, 64);
    const QImage photo = deepPhoto(false).convertToFormat(QImage::Format_RGB32);

    const QImage joined = decodedPixels(heifFile(deepPhoto(false), grid));

    ASSERT_EQ(joined.size(), PictureSize);
    EXPECT_GE(psnr(joined, photo), 32);
}

// Swaps one four-letter brand for another of the same length, so box sizes and offsets still hold.
// Only a match starting in the first 32 bytes counts, which keeps the change to the head of the
// file; otherwise the file comes back unchanged.
QByteArray withBrandReplaced(QByteArray file, QByteArrayView brand, QByteArrayView by)
{
    const qsizetype at = file.indexOf(brand.toByteArray());
    if (at >= 0 && at < 32)
        file.replace(at, by.size(), by.toByteArray());
    return file;
}

// An empty change gives an ordinary opaque HEIC, which the rows below then spoil in one way each.
QByteArray heifOf(std::function<void(HeifRecipe &)> change)
{
    return heifFile(deepPhoto(false), recipe(std::move(change)));
}

// The 'ispe' box's width, and its height when given: the picture's declared size,
// before any pixel is decoded.
QByteArray declaringWidth(QByteArray file, quint32 width, std::optional<quint32> height = {})
{
    const qsizetype ispe = file.indexOf("ispe");
    // The width lies eight bytes from the start of the type, after its four letters and four bytes
    // of version and flags; the height follows it. Both are big-endian.
    qToBigEndian<quint32>(width, file.data() + ispe + 8);
    // Left alone, the height stays as encoded, so the width by itself has to be reason enough to
    // refuse the file.
    if (height)
        qToBigEndian<quint32>(*height, file.data() + ispe + 12);
    return file;
}

// The bytes are given as functions, so a file is encoded when its test runs and not while the
// table is initialised.
const RefusedFile refusedFiles[] = {
    {"TwoTopLevelPictures", [] { return heifOf([](HeifRecipe &r) { r.twoImages = true; }); },
     DecodeProblem::SeveralPictures},
    {"ImageSequenceBrand", [] { return withBrandReplaced(heifOf([](HeifRecipe &) { }), "mif1", "msf1"); },
     DecodeProblem::SeveralPictures},
    {"CutShort", [] { return heifOf([](HeifRecipe &) { }).chopped(200); }, DecodeProblem::Damaged},
    {"DeclaresFortyThousandPixelsWide", [] { return declaringWidth(heifOf([](HeifRecipe &) { }), 40000); },
     DecodeProblem::TooLarge},
    // Beyond libheif's own limit, which refuses it while reading the boxes.
    {"DeclaresSixtyThousandPixelsSquare", [] { return declaringWidth(heifOf([](HeifRecipe &) { }), 60000, 60000); },
     DecodeProblem::TooLarge},
};

class RefusedHeif : public ::testing::TestWithParam<RefusedFile>
{ };

TEST_P(RefusedHeif, IsRefusedForWhatIsWrong)
{
    // The count belongs to the outcome compared. The sequence brand is also refused as several
    // pictures, but with a count of 0.
    const int count = std::string(GetParam().name) == "TwoTopLevelPictures" ? 2 : 0;
    EXPECT_EQ(decodeOutcome(HeifCodec(), GetParam().bytes()), refusedAs(GetParam().problem, count));
}

INSTANTIATE_TEST_SUITE_P(Heif, RefusedHeif, ::testing::ValuesIn(refusedFiles),
                         [](const auto &info) { return std::string(info.param.name); });

struct BrandRow
{
    const char *name;
    QByteArray head;
    bool recognised;
    bool cutShort = false; // too short to show its brands, but begun as a HEIF file is
};

std::ostream &operator<<(std::ostream &out, const BrandRow &row)
{
    return out << row.name;
}

// Lays out size, type, major brand, four zero bytes of minor version and then the compatible
// brands. With one compatible brand the size is 20.
QByteArray fileTypeBox(QByteArray major, QList<QByteArray> compatible)
{
    QByteArray box(4, '\0');
    box += "ftyp" + major + QByteArray(4, '\0');
    for (const QByteArray &brand : compatible)
        box += brand;
    // Filled in once the brands are there. The sixteen zero bytes added afterwards lie outside the
    // box and must not be counted.
    qToBigEndian<quint32>(quint32(box.size()), box.data());
    return box + QByteArray(16, '\0');
}

// The cut at 22 bytes leaves 'heic' whole at offset 16 and breaks 'isom' after it, and the whole
// one is enough. Writing 0x0C into the last size byte ends the box at 12, right after its major
// brand, which must not be accepted. Cuts at 6 and 10 still show the start of the type and count
// as cut short; 4 bytes are just a size and say nothing.
const BrandRow brandRows[] = {
    {"IphoneHeic", fileTypeBox("heic", {"mif1", "MiHE", "miaf", "MiHB", "heic"}), true},
    {"Avif", fileTypeBox("avif", {"avif", "mif1", "miaf"}), true},
    {"StructuralBrandOnly", fileTypeBox("mif1", {"mif1"}), true},
    {"Mp4Video", fileTypeBox("isom", {"isom", "iso2", "mp41"}), false},
    {"JpegXlContainerType", fileTypeBox("jxl ", {"jxl "}), false},
    {"CutInsideItsFileTypeBox", fileTypeBox("mp41", {"heic", "isom"}).first(22), true},
    {"FileTypeBoxTooShortForItsBrands", fileTypeBox("heic", {}).replace(3, 1, "\x0C"), false},
    {"CutInsideTheBoxType", fileTypeBox("heic", {"mif1"}).first(6), false, true},
    {"CutInsideTheMajorBrand", fileTypeBox("heic", {"mif1"}).first(10), false, true},
    {"FourBytesOnly", fileTypeBox("heic", {"mif1"}).first(4), false, false},
};

class HeifBrands : public ::testing::TestWithParam<BrandRow>
{ };

// The heads carry no picture at all, so both answers have to come from the leading bytes without
// any decoding.
TEST_P(HeifBrands, RecognisedByTheFileTypeBoxAlone)
{
    const FormatSignature &heif = signatureOf(PictureFormat::Heif);
    EXPECT_EQ(heif.recognises(GetParam().head), GetParam().recognised);
    EXPECT_EQ(heif.startsCutShort(GetParam().head), GetParam().cutShort);
}

INSTANTIATE_TEST_SUITE_P(Heif, HeifBrands, ::testing::ValuesIn(brandRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
