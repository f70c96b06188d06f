// SPDX-License-Identifier: GPL-3.0-or-later
#include "SizeMatchedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Runs sizeMatchedSetting against encoders that are only formulas for the size at each setting.
// The test hands the search a callback that counts the encodes and checks each setting tried, then
// compares the setting found with the best one a full sweep of the range can reach. Two kinds of
// setting are covered: a quality in whole numbers, where size grows with the setting, and a
// distance on a logarithmic scale, where it shrinks.
constexpr EncoderSetting Quality{.first = 50,
                                 .lowest = 1,
                                 .highest = 100,
                                 .wholeNumbers = true,
                                 .firstSlope = 0.05,
                                 .closeEnough = 0.05,
                                 .mostEncodes = 8};
// The rows that match the first guess show what firstSlope measures: 1000 * exp(0.05 * q) gains
// 0.05 in the logarithm of the size per step of quality, and 1e5 / d loses 1 for each 1 in the
// logarithm of d.
constexpr EncoderSetting Distance{.first = 1,
                                  .lowest = 0.1,
                                  .highest = 25,
                                  .logarithmic = true,
                                  .firstSlope = -1,
                                  .closeEnough = 0.03,
                                  .mostEncodes = 5};

// An encoder as a model of its size at each setting.
struct Encoder
{
    const char *name;
    EncoderSetting setting;
    std::function<double(double)> bytesAt;
    double targetBytes;
};

void PrintTo(const Encoder &row, std::ostream *out)
{
    *out << row.name;
}

double miss(const Encoder &encoder, double setting)
{
    // The logarithm of the ratio counts twice the target and half of it as the same miss, 0.69.
    // The size is rounded as in the callback, which returns whole bytes.
    return std::abs(std::log(std::round(encoder.bytesAt(setting)) / encoder.targetBytes));
}

// The least miss any setting in the range reaches: every whole number, or a fine sweep
// of the logarithm.
double leastMiss(const Encoder &encoder)
{
    const EncoderSetting &s = encoder.setting;
    double least = INFINITY;
    if (s.wholeNumbers) {
        for (double value = s.lowest; value <= s.highest; ++value)
            least = std::min(least, miss(encoder, value));
        return least;
    }
    // Each step multiplies the setting by the same factor; from 0.1 to 25 that is about 1.00055,
    // far finer than closeEnough.
    for (int step = 0; step <= 10000; ++step)
        least = std::min(least, miss(encoder, s.lowest * std::pow(s.highest / s.lowest, step / 10000.0)));
    return least;
}

class SizeMatchedSearch : public ::testing::TestWithParam<Encoder>
{ };

TEST_P(SizeMatchedSearch, FindsASettingAsCloseToTheTargetAsTheEncoderAllows)
{
    const Encoder &encoder = GetParam();
    int encodes = 0;
    const double found = sizeMatchedSetting(encoder.setting, encoder.targetBytes, [&](double setting) {
        ++encodes;
        EXPECT_GE(setting, encoder.setting.lowest);
        EXPECT_LE(setting, encoder.setting.highest);
        if (encoder.setting.wholeNumbers) {
            EXPECT_EQ(setting, std::round(setting));
        }
        return qint64(std::round(encoder.bytesAt(setting)));
    });

    // The search has a fixed budget of encodes, as each one would be a full encode with a real
    // encoder.
    EXPECT_LE(encodes, encoder.setting.mostEncodes);
    // Measured against the best reachable miss, because some targets cannot be met: at quality 100
    // the model gives about 148413 bytes, still 8.8 in the logarithm short of 1e9.
    EXPECT_LE(miss(encoder, found), leastMiss(encoder) + encoder.setting.closeEnough)
        << "setting " << found << " codes in " << encoder.bytesAt(found) << " bytes, the target is "
        << encoder.targetBytes;
}

// In the row with plateaus the size changes only every 7 steps. The target lies at 3.0 in the
// exponent, between 2.8 for 56 to 62 and 3.15 for 63 to 69, so the least miss is 0.15.
const Encoder Encoders[] = {
    {"QualityAsTheFirstGuessHasIt", Quality, [](double q) { return 1000 * std::exp(0.05 * q); },
     1000 * std::exp(0.05 * 73)},
    {"QualityTwiceAsSteep", Quality, [](double q) { return 1000 * std::exp(0.1 * q); }, 1000 * std::exp(0.1 * 31)},
    {"QualityInStepsAndPlateaus", Quality, [](double q) { return 1000 * std::exp(0.05 * 7 * std::floor(q / 7)); },
     1000 * std::exp(0.05 * 60)},
    {"QualityBeyondTheFinest", Quality, [](double q) { return 1000 * std::exp(0.05 * q); }, 1e9},
    {"DistanceAsThePowerTheFirstGuessHas", Distance, [](double d) { return 1e5 / d; }, 1e5 / 2.7},
    {"DistanceAsASteeperPower", Distance, [](double d) { return 1e5 * std::pow(d, -1.8); }, 1e5 * std::pow(0.4, -1.8)},
    {"DistanceBeyondTheCoarsest", Distance, [](double d) { return 1e5 / d; }, 10},
};

INSTANTIATE_TEST_SUITE_P(Encoders, SizeMatchedSearch, ::testing::ValuesIn(Encoders),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(SizeMatchedSearch, WithoutATargetTakesTheFirstSettingUncoded)
{
    int encodes = 0;
    // A target of 0 means there is none, so the callback must not run and its return value does
    // not matter.
    EXPECT_EQ(sizeMatchedSetting(Quality, 0,
                                 [&](double) {
                                     ++encodes;
                                     return qint64(1);
                                 }),
              Quality.first);
    EXPECT_EQ(encodes, 0);
}

} // namespace
