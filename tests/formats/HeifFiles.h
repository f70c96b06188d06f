// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <ostream>
#include <vector>

// HEIC and AVIF files written and read with libheif itself, as phones and heif-enc make
// them: what the HEIF variant table starts from and what it checks the saved file against.

struct HeifRecipe
{
    bool avif = false;
    int bitDepth = 8;
    const char *chroma = "420"; // "420", "422", "444"; ignored when monochrome
    bool monochrome = false;
    bool lossless = false; // with 4:4:4 and the identity matrix
    int quality = 60;
    // The nclx colour description, or none (as iPhones write HEIC, with an ICC profile).
    bool nclx = true;
    int primaries = 1, transfer = 13, matrix = 1;
    bool fullRange = true;
    bool alpha = false;
    bool premultiplied = false; // colours stored multiplied by their alpha
    int orientation = 1; // heif_orientation, written as irot/imir
    int thumbnailSide = 0; // 0: no thumbnail
    bool twoImages = false; // a second top-level picture beside the first
    int maxContentLight = 0; // an HDR picture's light levels (clli), 0 for none
    QSize gridTile; // not empty: a grid of tiles of this size, as iPhones write
    QByteArray icc, exif, xmp;
};

// The picture's samples at the recipe's depth are its RGBA64 pixels rescaled. A grid
// (which libheif does not write) is put together from tiles libheif encoded: each
// tile's coded picture and the first tile's decoder configuration and colour.
QByteArray heifFile(const QImage &picture, const HeifRecipe &recipe);

// How a grid is laid out; all zero for one picture.
struct HeifGridLayout
{
    int columns = 0, rows = 0;
    QSize tile;
    int hiddenTiles = 0;
    bool operator==(const HeifGridLayout &) const = default;
};
std::ostream &operator<<(std::ostream &out, const HeifGridLayout &grid);

// What the saved file says of itself.
struct HeifFacts
{
    bool avif = false;
    int topLevelImages = 0;
    int bitDepth = 0;
    int chroma = -1; // heif_chroma of the primary as it is coded
    bool alpha = false;
    bool premultiplied = false;
    int thumbnails = 0;
    int primaries = -1, transfer = -1, matrix = -1, fullRange = -1; // -1: no nclx
    int maxContentLight = -1, maxAverageLight = -1; // -1: no clli
    QByteArray icc, exif, xmp;
    HeifGridLayout grid;
};

HeifFacts heifFacts(const QByteArray &file);

// The primary picture's samples as libheif decodes it to RGB(A) at the file's depth,
// row after row, channel after channel.
std::vector<quint16> heifSamples(const QByteArray &file, int *channels);
