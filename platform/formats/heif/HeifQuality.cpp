// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifQuality.h"

#include "HeifItemBoxes.h"
#include "HeifWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int DefaultQuality = 50; // libheif's own default
constexpr int MaxTrials = 8;
constexpr double CloseEnough = 0.05;
// Both encoders' sizes grow by about two thirds for every ten quality points: the first
// guess of the slope of the logarithm of size against quality.
constexpr double FirstSlope = 0.05;
constexpr int SampleSide = 1024;

} // namespace

void takeQualitySample(const QImage &image, const QImage &deep, HeifVariant &variant)
{
    const QRect whole = image.rect();
    if (qint64(whole.width()) * whole.height() <= 2LL * SampleSide * SampleSide) {
        variant.qualitySample = image;
        variant.qualitySampleDeep = deep;
        variant.qualitySampleShare = 1;
        return;
    }
    QRect sample(0, 0, std::min(SampleSide, whole.width()), std::min(SampleSide, whole.height()));
    sample.moveCenter(whole.center());
    sample.moveTopLeft(QPoint(sample.left() & ~1, sample.top() & ~1)); // whole chroma samples
    variant.qualitySample = image.copy(sample);
    variant.qualitySampleDeep = deep.isNull() ? deep : deep.copy(sample);
    if (variant.qualitySample.isNull() || variant.qualitySampleDeep.isNull() != deep.isNull())
        throw std::bad_alloc();
    variant.qualitySampleShare = double(sample.width()) * sample.height() / (double(whole.width()) * whole.height());
}

int estimatedQuality(const HeifVariant &variant)
{
    if (variant.codedBytes <= 0 || variant.qualitySample.isNull())
        return DefaultQuality;
    const double target = double(variant.codedBytes) * variant.qualitySampleShare;
    // libheif codes a grid's tiles one after another, each on a few cores: the sample is
    // coded as one picture, on all of them, at a cost in size of a few per cent at most.
    HeifVariant single = variant;
    single.gridTile = QSize();
    const HeifWriter writer(single);

    // Closed in on from both sides: once one quality gave too little and another too
    // much, the next lies between them, near where the logarithm of size crosses the target's.
    struct Trial
    {
        int quality = -1;
        double logSize = 0;
    };
    Trial under, over;
    int quality = DefaultQuality, best = quality;
    double bestMiss = INFINITY;
    for (int trial = 0; trial < MaxTrials; ++trial) {
        const double coded = double(std::max<qint64>(
            1, codedPrimary(writer.encoded(variant.qualitySample, variant.qualitySampleDeep, quality)).codedBytes));
        const double miss = std::log(coded / target);
        if (std::abs(miss) < bestMiss) {
            bestMiss = std::abs(miss);
            best = quality;
        }
        if (std::abs(miss) < CloseEnough)
            break;
        (miss < 0 ? under : over) = Trial{quality, std::log(coded)};
        int next = 0;
        if (under.quality >= 0 && over.quality >= 0) {
            // Sizes climb in steps and plateaus: the guess stays in the middle half of
            // the bracket, so that the bracket shrinks by a quarter at least.
            const double share
                = std::clamp((std::log(target) - under.logSize) / (over.logSize - under.logSize), 0.25, 0.75);
            next = int(std::lround(under.quality + share * (over.quality - under.quality)));
            if (std::abs(over.quality - under.quality) < 2)
                break;
        } else {
            next = std::clamp(int(std::lround(quality - miss / FirstSlope)), 1, 100);
        }
        if (next == quality)
            break;
        quality = next;
    }
    return best;
}
