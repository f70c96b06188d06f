// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that rescaledSample moves a sample from one largest value to another and rounds to the
// nearest. A table gives single conversions with their results, and a second test takes every
// sample of a depth up to sixteen bits and back.
struct Rescale
{
    const char *name;
    quint32 value, fromLargest, toLargest, expected;
};

void PrintTo(const Rescale &row, std::ostream *out)
{
    *out << row.name;
}

class SampleRescale : public ::testing::TestWithParam<Rescale>
{ };

TEST_P(SampleRescale, GivesTheNearestSampleAtTheOtherDepth)
{
    const Rescale &row = GetParam();
    EXPECT_EQ(rescaledSample(row.value, row.fromLargest, row.toLargest), row.expected);
}

// 512 of 1023 is 32799.53 of 65535; 0x8000 of 65535 is 511.51 of 1023.
const Rescale Rescales[] = {
    {"EightBitsToSixteenIsTimes257", 200, 255, 65535, 51400}, {"TenBitsToSixteenRoundsUp", 512, 1023, 65535, 32800},
    {"SixteenBitsToTenRoundsUp", 0x8000, 65535, 1023, 512},   {"TwoBitsToEight", 1, 3, 255, 85},
    {"LargestToLargest", 65535, 65535, 4095, 4095},           {"ZeroStaysZero", 0, 1023, 65535, 0},
};

INSTANTIATE_TEST_SUITE_P(Samples, SampleRescale, ::testing::ValuesIn(Rescales),
                         [](const auto &row) { return std::string(row.param.name); });

class SampleDepthRoundTrip : public ::testing::TestWithParam<int>
{ };

TEST_P(SampleDepthRoundTrip, EverySampleComesBackFromSixteenBits)
{
    // The largest sample of a depth: 10 bits give 1024 - 1 = 1023.
    const quint32 largest = (1u << GetParam()) - 1;
    // Sixteen-bit steps are finer than those of the tested depths, so rounding up there is too
    // small to change the sample on the way back: 512 of 1023 becomes 32800, which is 512.007 of
    // 1023 and returns to 512.
    for (quint32 value = 0; value <= largest; ++value)
        ASSERT_EQ(rescaledSample(rescaledSample(value, largest, 65535), 65535, largest), value) << "sample " << value;
}

INSTANTIATE_TEST_SUITE_P(Depths, SampleDepthRoundTrip, ::testing::Values(1, 2, 4, 8, 10, 12),
                         [](const auto &row) { return std::to_string(row.param) + "Bits"; });

} // namespace
