// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifQuality.h"

#include "HeifItemBoxes.h"
#include "HeifWriter.h"
#include "SizeMatchedSetting.h"

#include <algorithm>
#include <new>

namespace {

constexpr int DefaultQuality = 50; // libheif's own default
constexpr EncoderSetting QualitySetting{
    .first = DefaultQuality,
    .lowest = 1,
    .highest = 100,
    .wholeNumbers = true,
    // Both encoders' sizes grow by about two thirds for every ten quality points.
    .firstSlope = 0.05,
    .closeEnough = 0.05,
    .mostEncodes = 8,
};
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
    // A grid's sample is only a few tiles, too few to keep every core busy side by side:
    // it is coded as one picture, on all of them, at a cost in size of a few per cent at most.
    HeifVariant single = variant;
    single.gridTile = QSize();
    const HeifWriter writer(single);
    const auto bytesAt = [&](double quality) {
        return codedPrimary(writer.encoded(variant.qualitySample, variant.qualitySampleDeep, int(quality))).codedBytes;
    };
    return int(sizeMatchedSetting(QualitySetting, double(variant.codedBytes) * variant.qualitySampleShare, bytesAt));
}
