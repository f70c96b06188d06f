// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifTileEncoder.h"
#include "HeifVariant.h"
#include "PhotoLikePicture.h"
#include "RefusedThreads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three columns and two rows of small tiles, the last of each cropped by the picture.
HeifVariant gridOfSmallTiles()
{
    // For the 700 x 300 picture below, this gives columns 256, 256 and 188 wide and rows 256 and
    // 44 high.
    HeifVariant variant;
    variant.gridTile = QSize(256, 256);
    return variant;
}

class HeifTileEncoderRefused : public ::testing::TestWithParam<FewerThreads>
{ };

TEST_P(HeifTileEncoderRefused, CodesEveryTileAsWithAllItsThreads)
{
    const QImage picture = photoLikePicture(700, 300);
    const HeifVariant variant = gridOfSmallTiles();
    const std::vector<HeifCodedPicture> expected = HeifTileEncoder(variant).coded(picture, QImage(), 50);
    // Must come after the expected tiles are coded, since it affects thread starts from here until
    // the end of the test. Moved up, it would make both encodes run short of threads and compare
    // like with like.
    const ThreadsStartedBy refusing(startingOnly(GetParam()));
    const std::vector<HeifCodedPicture> coded = HeifTileEncoder(variant).coded(picture, QImage(), 50);
    // Six tiles are three columns by two rows. Both sizes are asserted before the loop indexes the
    // two vectors.
    ASSERT_EQ(expected.size(), 6u);
    ASSERT_EQ(coded.size(), expected.size());
    for (size_t tile = 0; tile < expected.size(); ++tile) {
        SCOPED_TRACE("tile " + std::to_string(tile));
        // Two empty packet lists would compare equal and prove nothing.
        ASSERT_FALSE(expected[tile].packets.empty());
        EXPECT_EQ(coded[tile].packets, expected[tile].packets);
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, HeifTileEncoderRefused,
                         ::testing::Values(FewerThreads{"NoThreadAtAll", 0, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenTheLimit", 1, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenOutOfMemory", 1, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
