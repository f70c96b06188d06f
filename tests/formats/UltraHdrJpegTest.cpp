// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExifFixture.h"
#include "JpegFiles.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PhotoLikePicture.h"
#include "PictureFile.h"
#include "PixelCompare.h"
#include "UltraHdrFiles.h"

#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Wider than tall, so a quarter turn shows up in the picture's size as well as in its pixels.
constexpr QSize PhotoSize(320, 240);
// Given both to the save and to literalSwirl, so the expected pixels always follow the same twist
// as the saved ones.
constexpr double Twist = 60;

QImage photo()
{
    return photoLikePicture(PhotoSize.width(), PhotoSize.height());
}

// The photo's brightness range as phones store it beside the picture: a smooth field at
// its own size, with the photo's shapes, so a part of it that is moved shows.
AppendedJpeg gainMap(QSize size, J_COLOR_SPACE colourSpace, int quality)
{
    JpegRecipe recipe;
    recipe.quality = quality;
    recipe.colourSpace = colourSpace;
    // A grey JPEG has a single component, with no chroma to subsample against.
    if (colourSpace == JCS_GRAYSCALE)
        recipe.lumaHorizontal = recipe.lumaVertical = 1;
    recipe.xmp = gainMapXmp();
    recipe.otherMarkers.push_back({JPEG_APP0 + 2, isoGainMapPayload()});
    return {"GainMap", UndefinedPictureType, photoLikePicture(size.width(), size.height()), recipe, true};
}

// Mirrored left to right so that it cannot pass for the gain map: if a save swapped the two, the
// pixel comparison would notice. It carries no XMP and no further markers.
AppendedJpeg depthMap()
{
    JpegRecipe recipe;
    recipe.quality = 90;
    recipe.colourSpace = JCS_GRAYSCALE;
    recipe.lumaHorizontal = recipe.lumaVertical = 1;
    return {"Depth", UndefinedPictureType, photoLikePicture(100, 75).mirrored(true, false), recipe, true};
}

// With a null semantic it is in the index but not in the XMP directory, and kept() leaves it out,
// so the tests expect a save to drop it.
AppendedJpeg cameraPreview()
{
    return {nullptr, LargePreviewType, photoLikePicture(160, 120), {}, false};
}

struct UltraHdrRow
{
    const char *name;
    UltraHdrRecipe recipe;
    int orientation; // the photo's EXIF orientation
};

std::ostream &operator<<(std::ostream &out, const UltraHdrRow &row)
{
    return out << row.name;
}

// The orientation goes both into the photo's EXIF and into the row, where upright() reads it, so
// the file and the expectation cannot disagree. The name is held as a pointer and must outlive the
// row, as a literal does.
UltraHdrRow row(const char *name, std::vector<AppendedJpeg> appended, bool bigEndian = true, int orientation = 1)
{
    UltraHdrRecipe recipe;
    recipe.photo.exif = cameraExif({orientation, PhotoSize, false, false});
    recipe.appended = std::move(appended);
    recipe.bigEndian = bigEndian;
    return {name, recipe, orientation};
}

// The camera preview stands before the gain map in its row, so dropping it moves the gain map from
// index entry 2 to entry 1.
const UltraHdrRow ultraHdrRows[] = {
    row("GreyGainMapBigEndianIndex", {gainMap({80, 60}, JCS_GRAYSCALE, 70)}),
    row("ColourGainMapLittleEndianIndex", {gainMap({160, 120}, JCS_YCbCr, 60)}, false),
    row("GainMapOfATurnedPhoto", {gainMap({80, 60}, JCS_GRAYSCALE, 70)}, true, 6),
    row("GainMapAndDepthMap", {gainMap({80, 60}, JCS_GRAYSCALE, 70), depthMap()}),
    row("GainMapAndCameraPreview", {cameraPreview(), gainMap({80, 60}, JCS_GRAYSCALE, 70)}),
};

// The JPEGs the saved file's index points at after the photo, in the index's order.
std::vector<QByteArray> appendedPictures(const QByteArray &file)
{
    const ReadIndex index = readMultiPictureIndex(file);
    std::vector<QByteArray> pictures;
    // Entry 0 is the photo itself. The other offsets count from index.base, not from the start of
    // the file. Without a readable index the result is empty.
    for (size_t i = 1; i < index.entries.size(); ++i)
        pictures.push_back(file.mid(index.base + index.entries[i].offset, index.entries[i].size));
    return pictures;
}

class UltraHdrJpeg : public ::testing::TestWithParam<UltraHdrRow>
{
protected:
    const UltraHdrRecipe &recipe() const { return GetParam().recipe; }
    QByteArray original() const { return ultraHdrFile(photo(), recipe()); }
    // Keeps the recipe's order, because the tests compare these with the saved pictures position
    // by position.
    std::vector<AppendedJpeg> kept() const
    {
        std::vector<AppendedJpeg> kept;
        for (const AppendedJpeg &appended : recipe().appended)
            if (appended.keptAfterOk)
                kept.push_back(appended);
        return kept;
    }
    // The picture as the photo's orientation shows it, which is how the result stores it.
    QImage upright(const QImage &stored) const
    {
        // Orientation 6 is shown by a quarter turn clockwise. Any value but 6 is taken as upright,
        // so a row with another orientation needs its own case here.
        return GetParam().orientation == 6 ? stored.transformed(QTransform().rotate(90)) : stored;
    }
};

TEST_P(UltraHdrJpeg, OkSwirlsEachAuxiliaryPictureAtItsOwnSize)
{
    const QByteArray saved = savedAfterOk(original(), Twist);

    const std::vector<QByteArray> pictures = appendedPictures(saved);
    const std::vector<AppendedJpeg> expected = kept();
    // Stops the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Starts from the pixels decoded out of the original JPEG, not from the recipe's image, so
        // the loss of the first encoding is not held against the save.
        const QImage before = upright(storedJpegPixels(appendedJpeg(expected[i])));
        EXPECT_TRUE(withinLoss(storedJpegPixels(pictures[i]), literalSwirl(before, Twist), 30)) << "picture " << i + 1;
    }
}

TEST_P(UltraHdrJpeg, OkAtZeroKeepsEachAuxiliaryPictureItsQualityAndMetadata)
{
    const QByteArray saved = savedAfterOk(original(), 0);

    const std::vector<QByteArray> pictures = appendedPictures(saved);
    const std::vector<AppendedJpeg> expected = kept();
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i + 1));
        const QByteArray before = appendedJpeg(expected[i]);
        // Stricter than the 30 of the swirled case, as nothing but the re-encoding and perhaps a
        // quarter turn comes between the two.
        EXPECT_TRUE(withinLoss(storedJpegPixels(pictures[i]), upright(storedJpegPixels(before)), 42));
        const JpegHeader was = jpegHeader(before), is = jpegHeader(pictures[i]);
        EXPECT_EQ(is.colourSpace, was.colourSpace);
        // Equal quantisation tables show that the picture was encoded again at its own quality and
        // not at the photo's.
        EXPECT_EQ(is.quantTables, was.quantTables);
        EXPECT_EQ(is.xmp, was.xmp);
        for (const auto &marker : expected[i].recipe.otherMarkers)
            EXPECT_TRUE(pictures[i].contains(marker.second));
        // The size may differ by 15% either way: a picture of 10000 bytes may come back with 8500
        // to 11500.
        EXPECT_LE(std::abs(double(pictures[i].size()) / double(before.size()) - 1), 0.15)
            << pictures[i].size() << " bytes saved from " << before.size();
    }
}

TEST_P(UltraHdrJpeg, IndexAndDirectoryTellWhereEachPictureIsAfterOk)
{
    const QByteArray saved = savedAfterOk(original(), Twist);

    const ReadIndex index = readMultiPictureIndex(saved);
    ASSERT_EQ(index.entries.size(), kept().size() + 1);
    EXPECT_EQ(index.entries[0].offset, 0u);
    // The mask leaves the type code and ignores the top byte, which holds flags: 0x20030000 is
    // compared as 0x030000.
    EXPECT_EQ(index.entries[0].type & 0xFFFFFF, PrimaryPictureType & 0xFFFFFF);
    // From here on, end is the file position where the next picture has to start. Each turn of the
    // loop moves it past one entry, so a gap or an overlap fails at the picture where it occurs.
    qint64 end = index.entries[0].size;
    EXPECT_TRUE(saved.first(end).endsWith("\xFF\xD9")) << "the photo's entry does not end at its end";
    std::vector<qint64> lengths;
    for (size_t i = 1; i < index.entries.size(); ++i) {
        const IndexEntry &entry = index.entries[i];
        // With a photo of 50000 bytes and a base of 1000, the first appended picture must have the
        // offset 49000.
        EXPECT_EQ(index.base + entry.offset, end) << "picture " << i << " does not follow the one before";
        const QByteArray picture = saved.mid(index.base + entry.offset, entry.size);
        EXPECT_TRUE(picture.startsWith("\xFF\xD8") && picture.endsWith("\xFF\xD9")) << "picture " << i;
        EXPECT_EQ(entry.type, kept()[i - 1].type);
        end = index.base + entry.offset + entry.size;
        lengths.push_back(entry.size);
    }
    EXPECT_EQ(end, saved.size()) << "bytes after the last indexed picture";
    // lengths leaves out the photo, so the directory must give lengths for the appended pictures
    // only, in index order.
    EXPECT_EQ(directoryLengths(jpegHeader(saved).xmp), lengths);
    EXPECT_EQ(storedJpegPixels(saved).size(), GetParam().orientation == 6 ? PhotoSize.transposed() : PhotoSize);
}

INSTANTIATE_TEST_SUITE_P(Pictures, UltraHdrJpeg, ::testing::ValuesIn(ultraHdrRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A damaged index loses the pictures it cannot place, never the photo: the photo reads
// as it would alone, and the save writes it alone, without an index or anything after it.
struct DamagedIndex
{
    const char *name;
    // Changes the file in place. It is handed an intact file, so it can still read the index to
    // find what to damage.
    std::function<void(QByteArray &)> damage;
};

std::ostream &operator<<(std::ostream &out, const DamagedIndex &row)
{
    return out << row.name;
}

// Field 1 is the size and field 2 the offset. The value is written big-endian, which suits only
// files whose index has that byte order, as row() makes them by default.
void setEntryField(QByteArray &file, int entry, int field, quint32 value)
{
    qToBigEndian(value, file.data() + indexEntryField(file, entry, field));
}

void pointGainMapIntoAThumbnailAfterTheIndex(QByteArray &file)
{
    const ReadIndex index = readMultiPictureIndex(file);
    // Copied before anything is inserted, while the index still points at the real gain map.
    const QByteArray gainMap = file.mid(index.base + index.entries.at(1).offset, index.entries.at(1).size);
    // The marker and the segment length, two bytes each, come before the identifier. The explicit
    // 4 keeps its closing zero byte in the search.
    const qsizetype indexSegment = file.indexOf(QByteArray("MPF\0", 4)) - 4;
    // A segment's length counts its own two bytes but not the marker: a segment at 1000 with
    // length 90 ends at 1092.
    const qsizetype afterIndex = indexSegment + 2 + qFromBigEndian<quint16>(file.constData() + indexSegment + 2);
    const QByteArray payload = QByteArray("JFXX\0\x10", 6) + gainMap;
    QByteArray thumbnail("\xFF\xE0\0\0", 4);
    // The length field has 16 bits, so the payload, gain map included, may have at most 65533
    // bytes.
    qToBigEndian(quint16(payload.size() + 2), thumbnail.data() + 2);
    file.insert(afterIndex, thumbnail + payload);
    // Skips the four bytes of marker and length and the six before the copy. With the index
    // segment at 1000, its end at 1092 and the base at 1008, the offset is 1092 + 4 + 6 - 1008 =
    // 94. The insertion lies after the index, so the base has not moved, and the size entry still
    // fits the copy.
    setEntryField(file, 1, 2, quint32(afterIndex + thumbnail.size() + 6 - index.base));
}

// 0x7FFFFFF0 is still positive as a signed 32-bit number, but adding a base of 16 or more in that
// type would overflow.
const DamagedIndex damagedIndexes[] = {
    {"GainMapOffsetBeyondTheFile", [](QByteArray &file) { setEntryField(file, 1, 2, 0x7FFFFFF0); }},
    {"GainMapSizeBeyondTheFile", [](QByteArray &file) { setEntryField(file, 1, 1, 0x7FFFFFF0); }},
    {"GainMapOffsetIntoThePhoto", [](QByteArray &file) { setEntryField(file, 1, 2, 16); }},
    // After the index, but still the photo's: a JFIF thumbnail segment holding a copy of
    // the gain map, which the index points at instead of the one after the photo.
    {"GainMapInsideThePhotoAfterTheIndex", pointGainMapIntoAThumbnailAfterTheIndex},
    {"FileCutShortInTheGainMap", [](QByteArray &file) { file.chop(200); }},
    {"GainMapNotAJpeg",
     [](QByteArray &file) {
         const ReadIndex index = readMultiPictureIndex(file);
         // Four bytes replace four, so only the start marker is lost and every offset and size
         // stays right.
         file.replace(index.base + index.entries.at(1).offset, 4, QByteArray(4, 'x'));
     }},
    {"GainMapClaimsMorePixelsThanThePhoto",
     [](QByteArray &file) {
         const ReadIndex index = readMultiPictureIndex(file);
         // Searching from the gain map's start passes over the photo's own frame header. After the
         // marker come two bytes of length and one of precision, so the height is at 5 and the
         // width at 7.
         const qsizetype frame = file.indexOf("\xFF\xC0", index.base + index.entries.at(1).offset);
         qToBigEndian(quint16(3000), file.data() + frame + 5);
         qToBigEndian(quint16(4000), file.data() + frame + 7);
     }},
    {"IndexInNoByteOrder", [](QByteArray &file) { file.replace(readMultiPictureIndex(file).base, 2, "XX"); }},
};

class DamagedUltraHdrIndex : public ::testing::TestWithParam<DamagedIndex>
{ };

TEST_P(DamagedUltraHdrIndex, PhotoIsReadAndSavedAlone)
{
    // The default big-endian index is needed here, because setEntryField writes in that order.
    QByteArray file = ultraHdrFile(photo(), row("", {gainMap({80, 60}, JCS_GRAYSCALE, 70)}).recipe);
    GetParam().damage(file);

    EXPECT_TRUE(samePixels(decodedPixels(file), storedJpegPixels(file)));
    const QByteArray saved = savedAfterOk(file, Twist);
    EXPECT_FALSE(saved.contains(QByteArray("MPF\0", 4)));
    // Starting at 2 skips the photo's own start marker. The search covers the header segments too,
    // so a gain map copy left in a thumbnail segment would also be found.
    EXPECT_EQ(saved.indexOf("\xFF\xD8", 2), -1) << "a picture after the photo";
    EXPECT_TRUE(saved.endsWith("\xFF\xD9"));
    EXPECT_GE(psnr(decodedPixels(saved), literalSwirl(storedJpegPixels(file), Twist)), 30);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedUltraHdrIndex, ::testing::ValuesIn(damagedIndexes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
