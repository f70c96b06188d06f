// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlDistance.h"

#include "JxlEncoding.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// libjxl's own range of useful distances, 0.1 near lossless to 25 at its coarsest.
constexpr double NearestDistance = 0.1, FarthestDistance = 25;
constexpr int TileSide = 256; // libjxl's group size, so tiles code as they did in place
constexpr int TilesASide = 4;
constexpr qint64 MeasuredWhole = qint64(TileSide) * TileSide * TilesASide * TilesASide * 2;
constexpr double CloseEnough = 0.03;
constexpr int MostEncodes = 5;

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
    const QImage &measured = variant.measured, &measuredDeep = variant.measuredDeep;
    const double target = variant.measuredBytes;

    // Size falls about as a power of the distance: each step follows the slope of the
    // last two, in logarithms, starting at libjxl's default distance and a slope of one.
    double distance = 1, slope = 1;
    double previousDistance = 0, previousSize = 0;
    double best = distance, bestMiss = INFINITY;
    for (int encode = 0; encode < MostEncodes; ++encode) {
        const double size = double(encodedJxl(measured, measuredDeep, variant, float(distance)).size());
        const double miss = std::abs(std::log(size / target));
        if (miss < bestMiss)
            best = distance, bestMiss = miss;
        if (miss < CloseEnough)
            break;
        if (previousSize > 0 && size != previousSize && distance != previousDistance)
            slope = std::clamp(-std::log(size / previousSize) / std::log(distance / previousDistance), 0.3, 3.0);
        previousDistance = distance, previousSize = size;
        distance = std::clamp(distance * std::pow(size / target, 1 / slope), NearestDistance, FarthestDistance);
        if (distance == previousDistance)
            break;
    }
    return float(best);
}
