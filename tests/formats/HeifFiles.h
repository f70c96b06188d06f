// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <ostream>
#include <vector>

// HEIC and AVIF files written and read with libheif itself, as phones and heif-enc make
// them: what the HEIF variant table starts from and what it checks the saved file against.

// An auxiliary picture of the primary, as phones add them: coded on its own, tied to
// the primary by 'auxl', typed by an 'auxC' property, hidden.
struct HeifAuxiliaryRecipe
{
    QByteArray type; // the auxC type, a URN
    QByteArray subtype; // the auxC bytes after the type
    int divisor = 2; // each side of the picture's, divided by this
    int bitDepth = 8;
    bool monochrome = true;
    QByteArray xmp; // an XMP item describing it ('cdsc' to it); none if empty
};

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
    // With any, the file is made through libheif's grid, item and property calls, as
    // a phone's is laid out, the grid included.
    std::vector<HeifAuxiliaryRecipe> auxiliaries;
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

// An auxiliary picture of the primary, as the file holds it.
struct HeifAuxiliaryFacts
{
    QByteArray type, auxC; // the type libheif reads, and the whole 'auxC' payload
    QSize size;
    int bitDepth = 0;
    int chroma = -1; // heif_chroma as it is coded
    bool hidden = false;
    QList<QByteArray> metadata; // its metadata items' bytes
    bool operator==(const HeifAuxiliaryFacts &) const = default;
};
std::ostream &operator<<(std::ostream &out, const HeifAuxiliaryFacts &auxiliary);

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
    std::vector<HeifAuxiliaryFacts> auxiliaries; // alpha left out
};

HeifFacts heifFacts(const QByteArray &file);

// The primary picture's samples as libheif decodes it to RGB(A) at the file's depth,
// row after row, channel after channel.
std::vector<quint16> heifSamples(const QByteArray &file, int *channels);

// The auxiliary picture (alpha left out) at index as libheif decodes it, in eight-bit
// RGB, untransformed: as it is coded.
QImage heifAuxiliaryPixels(const QByteArray &file, int index);
