// SPDX-License-Identifier: GPL-3.0-or-later
#include "MetadataContainers.h"

#include <gtest/gtest.h>

namespace {

// Checks how an EXIF block is taken out of a box that starts with a four-byte offset, how it is
// put into one, and how the Exif prefix is removed. A bare eight-byte TIFF header stands for the
// block throughout. Byte arrays with zeros in them are given their length, as a zero would
// otherwise end the text.
const QByteArray Tiff("II*\0\x08\0\0\0", 8);

struct Box
{
    const char *name;
    QByteArray box;
    QByteArray block;
};

class OffsetBox : public ::testing::TestWithParam<Box>
{ };

TEST_P(OffsetBox, GivesTheBlockFromTheHeaderOn)
{
    EXPECT_EQ(exifFromOffsetBox(GetParam().box), GetParam().block);
}

// The offset is big-endian and counts from the end of its own four bytes: 6 steps over the prefix,
// 8 lands just behind the eight-byte header and leaves nothing, and 9 lies outside the box.
INSTANTIATE_TEST_SUITE_P(Exif, OffsetBox,
                         ::testing::Values(Box{"HeaderRightAfterTheOffset", QByteArray(4, '\0') + Tiff, Tiff},
                                           Box{"HeaderPastJpegsPrefix",
                                               QByteArray("\0\0\0\x06", 4) + ExifPrefix.toByteArray() + Tiff, Tiff},
                                           Box{"OffsetToTheVeryEnd", QByteArray("\0\0\0\x08", 4) + Tiff, {}},
                                           Box{"OffsetPastTheEnd", QByteArray("\0\0\0\x09", 4) + Tiff, {}},
                                           Box{"OffsetCutShort", QByteArray("\0\0\0", 3), {}}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(OffsetBoxOfExif, IsReadBackAsTheBlockItWasMadeOf)
{
    EXPECT_EQ(exifFromOffsetBox(offsetBoxOfExif(Tiff)), Tiff);
    EXPECT_TRUE(offsetBoxOfExif({}).isEmpty());
}

TEST(ExifPrefix, IsLeftOffOnlyWhereAWriterPutIt)
{
    EXPECT_EQ(withoutExifPrefix(ExifPrefix.toByteArray() + Tiff), Tiff);
    EXPECT_EQ(withoutExifPrefix(Tiff), Tiff);
    // Five bytes are one zero short of the prefix, so nothing may be removed.
    EXPECT_EQ(withoutExifPrefix(QByteArray("Exif\0", 5) + Tiff), QByteArray("Exif\0", 5) + Tiff);
}

} // namespace
