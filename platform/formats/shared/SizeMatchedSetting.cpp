// SPDX-License-Identifier: GPL-3.0-or-later
#include "SizeMatchedSetting.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The first guess of the slope is kept within this factor either way, so that one
// noisy pair of trials cannot throw the next far off.
constexpr double SlopeSpread = 3;

// One encode: where the setting stood on the search's scale, and the logarithm of the size.
struct Trial
{
    double position = 0;
    double logSize = 0;
};

} // namespace

double sizeMatchedSetting(const EncoderSetting &setting, double targetBytes,
                          const std::function<qint64(double setting)> &bytesAt)
{
    if (!(targetBytes > 0))
        return setting.first;
    const auto positionOf = [&](double value) { return setting.logarithmic ? std::log(value) : value; };
    const auto valueAt = [&](double position) {
        const double value
            = std::clamp(setting.logarithmic ? std::exp(position) : position, setting.lowest, setting.highest);
        return setting.wholeNumbers ? std::round(value) : value;
    };
    const double logTarget = std::log(targetBytes);
    const double slopeSign = setting.firstSlope < 0 ? -1 : 1;
    const double firstSteepness = std::abs(setting.firstSlope);

    // Closed in on from both sides: once one setting gave too little and another too
    // much, the next lies between them, near where the logarithm of size crosses the
    // target's; until then each step follows the slope of the last two.
    std::optional<Trial> under, over, last;
    std::vector<double> tried;
    double value = setting.first, best = value, bestMiss = INFINITY, slope = setting.firstSlope;
    for (int encode = 0; encode < setting.mostEncodes; ++encode) {
        tried.push_back(value);
        const Trial trial{positionOf(value), std::log(double(std::max<qint64>(1, bytesAt(value))))};
        const double miss = trial.logSize - logTarget;
        if (std::abs(miss) < bestMiss) {
            bestMiss = std::abs(miss);
            best = value;
        }
        if (std::abs(miss) < setting.closeEnough)
            break;
        if (last && trial.position != last->position && trial.logSize != last->logSize)
            slope = slopeSign
                * std::clamp(std::abs((trial.logSize - last->logSize) / (trial.position - last->position)),
                             firstSteepness / SlopeSpread, firstSteepness * SlopeSpread);
        (miss < 0 ? under : over) = trial;
        last = trial;
        double next = trial.position - miss / slope;
        if (under && over) {
            // Sizes climb in steps and plateaus: the guess stays in the middle half of
            // the bracket, so that the bracket shrinks by a quarter at least.
            const double share
                = std::clamp((logTarget - under->logSize) / (over->logSize - under->logSize), 0.25, 0.75);
            next = under->position + share * (over->position - under->position);
        }
        value = valueAt(next);
        if (std::ranges::find(tried, value) != tried.end())
            break;
    }
    return best;
}
