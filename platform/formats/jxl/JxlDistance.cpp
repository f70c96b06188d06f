// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlDistance.h"

#include "JxlEncoding.h"
#include "SizeMatchedSetting.h"

#include <algorithm>
#include <new>

namespace {

constexpr EncoderSetting DistanceSetting{
    .first = 1, // libjxl's default
    // libjxl's own range of useful distances, 0.1 near lossless to 25 at its coarsest.
    .lowest = 0.1,
    .highest = 25,
    // Size falls about as a power of the distance.
    .logarithmic = true,
    .firstSlope = -1,
    .closeEnough = 0.03,
    .mostEncodes = 5,
};
constexpr int TileSide = 256; // libjxl's group size, so tiles code as they did in place
constexpr int TilesASide = 4;
constexpr qint64 MeasuredWhole = qint64(TileSide) * TileSide * TilesASide * TilesASide * 2;

// TilesASide x TilesASide tiles taken evenly over the picture, side by side.
QImage tilesOf(const QImage &picture)
{
    if (picture.isNull() || qint64(picture.width()) * picture.height() <= MeasuredWhole
        || picture.width() < TileSide * TilesASide || picture.height() < TileSide * TilesASide)
        return picture;
    QImage tiles(TileSide * TilesASide, TileSide * TilesASide, picture.format());
    if (tiles.isNull())
        throw std::bad_alloc();
    const qsizetype pixelBytes = picture.depth() / 8;
    for (int row = 0; row < TilesASide; ++row) {
        for (int column = 0; column < TilesASide; ++column) {
            const int fromX = column * (picture.width() - TileSide) / (TilesASide - 1);
            const int fromY = row * (picture.height() - TileSide) / (TilesASide - 1);
            for (int y = 0; y < TileSide; ++y)
                std::copy_n(picture.constScanLine(fromY + y) + fromX * pixelBytes, TileSide * pixelBytes,
                            tiles.scanLine(row * TileSide + y) + column * TileSide * pixelBytes);
        }
    }
    return tiles;
}

} // namespace

void keepMeasuredSample(JxlVariant &variant, const QImage &image, const QImage &deep, qint64 codestreamBytes)
{
    variant.measured = tilesOf(image);
    variant.measuredDeep = tilesOf(deep);
    const double share = double(qint64(variant.measured.width()) * variant.measured.height())
        / (double(image.width()) * image.height());
    variant.measuredBytes = std::max(1.0, double(codestreamBytes) * share);
}

float estimatedDistance(const JxlVariant &variant)
{
    const auto bytesAt = [&](double distance) {
        return qint64(encodedJxl(variant.measured, variant.measuredDeep, variant, float(distance)).size());
    };
    return float(sizeMatchedSetting(DistanceSetting, variant.measuredBytes, bytesAt));
}
