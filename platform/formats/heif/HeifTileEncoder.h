// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifCodedPackets.h"
#include "HeifVariant.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <vector>

// A tile's own copy of the picture's pixels, and of its deep samples when it has them.
struct HeifTilePixels
{
    QImage image;
    QImage deep;
};

// Codes the tiles of the variant's grid side by side. libheif codes a grid's tiles one
// after another, and a 512-pixel tile keeps few of the encoder's threads busy: here
// each tile is coded as a file of its own, on one of several workers with a few
// encoder threads each, so that every core is busy. Tiles reach past the picture on
// its last row and column, where the grid's size crops them.
class HeifTileEncoder
{
public:
    explicit HeifTileEncoder(const HeifVariant &variant);

    // The grid's tiles row by row, each at quality (ignored when lossless), on as many
    // workers as there is room for; std::bad_alloc when there is not for one.
    std::vector<HeifCodedPicture> coded(const QImage &image, const QImage &deep, int quality) const;

    // How many columns and rows of tiles a picture of the size takes.
    QSize gridOf(QSize picture) const;
    // The part of the picture a tile covers.
    QRect area(int column, int row) const;
    // That part's pixels; std::bad_alloc when they cannot be copied.
    HeifTilePixels pixelsOf(const QImage &image, const QImage &deep, QRect area) const;

private:
    int workersTheRoomAllows(int tiles) const;
    HeifCodedPicture codedTile(const QImage &image, const QImage &deep, QRect area, int quality) const;

    const HeifVariant &m_variant;
    HeifVariant m_tileVariant;
    int m_workers = 1;
    int m_threadsAWorker = 1;
};
