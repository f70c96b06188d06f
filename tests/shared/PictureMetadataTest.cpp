// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureMetadata.h"
#include "ExifFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Checks the metadata written with a picture whose pixels have already been turned upright:
// orientation must read 1, stored sizes must fit the result, the preview must be gone and the
// camera's tags must survive. Blocks come from the ExifFixture builders, go through exifForResult
// or xmpForResult and are read back with exiv2. Further tests feed in damaged blocks and run the
// same conversions on several threads.
std::string tagOf(const QByteArray &exif, const std::string &key)
{
    const auto tags = exifTags(exif);
    const auto tag = tags.find(key);
    return tag == tags.end() ? std::string("(none)") : tag->second;
}

bool hasPreviewDirectory(const QByteArray &exif)
{
    for (const auto &[key, value] : exifTags(exif)) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (key.rfind("Exif.Thumbnail.", 0) == 0)
            return true;
    }
    return false;
}

struct CameraBlock
{
    const char *name;
    CameraExif exif;
};

class CameraExifBlock : public ::testing::TestWithParam<CameraBlock>
{ };

TEST_P(CameraExifBlock, OrientationIsRead)
{
    const CameraExif &what = GetParam().exif;
    // A block without the tag reads as 1, upright.
    EXPECT_EQ(exifOrientation(cameraExif(what)), what.orientation == 0 ? 1 : what.orientation);
}

TEST_P(CameraExifBlock, ResultIsUprightWithoutPreviewAndKeepsTheCameraTags)
{
    const CameraExif &what = GetParam().exif;
    const QByteArray original = cameraExif(what);
    // Without this check, a fixture that failed to write its thumbnail would let the test for a
    // removed preview pass for nothing.
    ASSERT_EQ(hasPreviewDirectory(original), what.withThumbnail) << "the fixture";

    const QByteArray result = exifForResult(original, QSize(300, 400));

    EXPECT_EQ(exifOrientation(result), 1);
    // A tag the camera did not write is not added; the same holds for the pixel dimensions below.
    EXPECT_EQ(tagOf(result, "Exif.Image.Orientation"), what.orientation == 0 ? "(none)" : "1");
    EXPECT_FALSE(hasPreviewDirectory(result));
    EXPECT_EQ(tagOf(result, "Exif.Photo.PixelXDimension"), what.pixelDimensions.isEmpty() ? "(none)" : "300");
    EXPECT_EQ(tagOf(result, "Exif.Photo.PixelYDimension"), what.pixelDimensions.isEmpty() ? "(none)" : "400");
    // The first four bytes of a TIFF header are its byte order mark and the number 42 in that
    // order.
    EXPECT_EQ(result.left(4), original.left(4)) << "the byte order is kept";
    const auto tags = exifTags(result);
    for (const auto &[key, value] : keptCameraTags()) {
        // Ends the test before at() would throw on a missing key.
        ASSERT_TRUE(tags.count(key)) << key;
        EXPECT_EQ(tags.at(key), exifTags(original).at(key)) << key;
    }
}

// The values are orientation, stored pixel size, big-endian and thumbnail, in the order of
// CameraExif.
const CameraBlock cameraBlocks[] = {
    {"NoOrientation", {0, {}, false, false}},
    {"Upright", {1, {400, 300}, false, false}},
    {"TurnedQuarter", {6, {400, 300}, false, false}},
    {"TurnedQuarterBigEndian", {6, {400, 300}, true, false}},
    {"MirroredWithThumbnail", {2, {300, 400}, false, true}},
    {"TurnedBackWithThumbnailBigEndian", {8, {400, 300}, true, true}},
    {"ThumbnailOnly", {0, {}, false, true}},
};

INSTANTIATE_TEST_SUITE_P(Blocks, CameraExifBlock, ::testing::ValuesIn(cameraBlocks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ExifForResult, BlockThatNeedsNoChangeIsKeptByteForByte)
{
    // Orientation is 1, the size already matches and there is no preview. Comparing bytes is
    // stricter than comparing tags, since an encoded block can differ and still read the same.
    const QByteArray original = cameraExif({1, {300, 400}, false, false});
    EXPECT_EQ(exifForResult(original, QSize(300, 400)), original);
}

TEST(ExifForResult, EmptyBlockStaysEmpty)
{
    EXPECT_TRUE(exifForResult({}, QSize(3, 4)).isEmpty());
    EXPECT_EQ(exifOrientation({}), 1);
}

struct DamagedBlock
{
    const char *name;
    // Called when the test runs: the thumbnails need Qt's JPEG plugin, and the application whose
    // library paths lead to it does not exist while the table is initialised.
    QByteArray (*block)();
};

class DamagedExifBlock : public ::testing::TestWithParam<DamagedBlock>
{ };

// Whatever exiv2 makes of a broken block, the result never keeps an orientation that
// would turn the upright pixels again, nor a preview of the unswirled picture.
TEST_P(DamagedExifBlock, GivesNoOrientationAndNoPreview)
{
    const QByteArray block = GetParam().block();
    const int orientation = exifOrientation(block);
    // The damage may or may not leave the tag readable, so any valid orientation is accepted here;
    // only the result has to be 1.
    EXPECT_GE(orientation, 1);
    EXPECT_LE(orientation, 8);
    const QByteArray result = exifForResult(block, QSize(30, 40));
    EXPECT_EQ(exifOrientation(result), 1);
    EXPECT_FALSE(hasPreviewDirectory(result));
}

// The damage ranges from text without a TIFF header to a first directory offset of 0x7FFFFFF0 in a
// block of eight bytes.
const DamagedBlock damagedBlocks[] = {
    {"NotTiff", [] { return QByteArray("this is no EXIF block at all"); }},
    {"HeaderOnly", [] { return QByteArray("II*\0\x08\0\0\0", 8); }},
    {"DirectoryBeyondTheEnd", [] { return QByteArray("MM\0*\x7f\xff\xff\xf0", 8); }},
    {"CutInHalf",
     [] {
         const QByteArray b = cameraExif({6, {4, 3}, false, true});
         return b.left(b.size() / 2);
     }},
    {"CutAfterTheFirstDirectory", [] { return cameraExif({6, {4, 3}, true, true}).left(40); }},
    {"EveryTenthByteFlipped",
     [] {
         QByteArray b = cameraExif({6, {4, 3}, false, true});
         // Starting at 8 keeps the TIFF header whole, so the damage falls on the directories and
         // values behind it.
         for (qsizetype i = 8; i < b.size(); i += 10)
             b[i] = char(~b[i]);
         return b;
     }},
};

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedExifBlock, ::testing::ValuesIn(damagedBlocks),
                         [](const auto &info) { return std::string(info.param.name); });

// A camera block with a few bytes changed (a tag number, a count, a GPS value), as the
// fuzzer made it: exiv2 said it had rewritten the block in place, yet the Orientation
// stayed 8, so the saved picture was shown turned a second time.
TEST(ExifForResult, BlockRewrittenInPlaceStillSaysUpright)
{
    QByteArray block = cameraExif({8, {16, 12}, true, false});
    ASSERT_EQ(block.size(), 296) << "the fixture the edits below were found in";
    // These offsets fit only this exact layout. Changing the tags of cameraExif moves the bytes
    // they hit, and the size check above notices only a change of length.
    block[198] = char(0x80);
    block[205] = char(65);
    block[257] = char(1);
    block[258] = char(252);
    // The edits must leave the orientation readable as 8, or an upright result would prove
    // nothing.
    ASSERT_EQ(exifOrientation(block), 8);

    const QByteArray result = exifForResult(block, QSize(12, 16));

    EXPECT_EQ(exifOrientation(result), 1);
    EXPECT_EQ(tagOf(result, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(tagOf(result, "Exif.Image.Make"), keptCameraTags().at("Exif.Image.Make"));
}

TEST(ExifForResult, UnreadableBlockIsLeftOut)
{
    EXPECT_TRUE(exifForResult(QByteArray("this is no EXIF block at all"), QSize(3, 4)).isEmpty());
}

TEST(XmpForResult, OrientationBecomesUprightAndTheSidesChangePlaces)
{
    // No size is passed in, so the new sides come from the packet itself: 6 is a quarter turn, and
    // 400 x 300 becomes 300 x 400.
    const auto result = xmpProperties(xmpForResult(editorXmp(6, QSize(400, 300))));
    EXPECT_EQ(result.at("Xmp.tiff.Orientation"), "1");
    EXPECT_EQ(result.at("Xmp.exif.PixelXDimension"), "300");
    EXPECT_EQ(result.at("Xmp.exif.PixelYDimension"), "400");
    EXPECT_EQ(result.at("Xmp.xmp.Rating"), "4");
    EXPECT_EQ(result.at("Xmp.dc.creator"), "A. Photographer");
}

TEST(XmpForResult, MirroredKeepsItsSides)
{
    // 4 only mirrors top to bottom, so the width stays 400.
    const auto result = xmpProperties(xmpForResult(editorXmp(4, QSize(400, 300))));
    EXPECT_EQ(result.at("Xmp.tiff.Orientation"), "1");
    EXPECT_EQ(result.at("Xmp.exif.PixelXDimension"), "400");
}

TEST(XmpForResult, PacketWithoutOrientationIsKeptByteForByte)
{
    // Text that is not XMP is handed back as it came, unlike an unreadable EXIF block, which is
    // left out.
    for (const QByteArray &packet : {editorXmp(0), editorXmp(1, QSize(4, 3)), QByteArray("<not xmp"), QByteArray()})
        EXPECT_EQ(xmpForResult(packet), packet);
}

// Decodes may run on a worker thread while another thread reads metadata too.
TEST(PictureMetadata, BlocksAreReadOnSeveralThreadsAtOnce)
{
    const QByteArray exif = cameraExif({6, {400, 300}, false, true});
    const QByteArray xmp = editorXmp(6, QSize(400, 300));
    // The expected results are made on this thread alone, before the others start.
    const QByteArray expectedExif = exifForResult(exif, QSize(300, 400));
    const QByteArray expectedXmp = xmpForResult(xmp);
    std::vector<int> agreed(4, 0);
    std::vector<std::thread> threads;
    // Each thread adds to its own element, and the vector is not resized while they run, so the
    // pointers stay valid. The pointer is captured by value because count names another element in
    // the next round.
    for (int &count : agreed)
        threads.emplace_back([&, counter = &count] {
            for (int i = 0; i < 50; ++i)
                *counter += exifForResult(exif, QSize(300, 400)) == expectedExif && xmpForResult(xmp) == expectedXmp;
        });
    // The threads use locals by reference, so they must end before the test does.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(agreed, std::vector<int>(4, 50));
}

} // namespace
