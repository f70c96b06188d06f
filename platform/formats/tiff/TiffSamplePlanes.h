// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

// How a TIFF's samples lie: their depth and number, interleaved in one plane or one
// plane a sample, in strips of rows or in tiles.
struct TiffLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 8; // 1, 2, 4, 8 or 16
    uint16_t samplesPerPixel = 1;
    bool separatePlanes = false;
    bool tiled = false;
    uint32_t rowsPerStrip = 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
};

// All samples of a picture at the file's own depth, unpacked from and packed into
// libtiff's strips and tiles. Sixteen-bit samples are in the machine's byte order, as
// libtiff hands them over.
class TiffSamplePlanes
{
public:
    // Throws std::bad_alloc.
    explicit TiffSamplePlanes(const TiffLayout &layout);

    uint32_t sample(uint32_t x, uint32_t y, int index) const;
    void setSample(uint32_t x, uint32_t y, int index, uint32_t value);

    // False when libtiff reports a strip or tile it cannot decode or encode.
    bool readFrom(TIFF *tiff);
    bool writeTo(TIFF *tiff) const;

    // The bytes of one row of a plane, as libtiff counts a scanline.
    int64_t rowBytes() const { return m_rowBytes; }

private:
    int planeCount() const { return m_layout.separatePlanes ? m_layout.samplesPerPixel : 1; }
    int samplesInPlane() const { return m_layout.separatePlanes ? 1 : m_layout.samplesPerPixel; }
    // The bit position of a sample in its plane's row, and the row itself.
    const uint8_t *rowOf(uint32_t y, int index) const;
    int64_t bitOf(uint32_t x, int index) const;
    bool readStrips(TIFF *tiff);
    bool readTiles(TIFF *tiff);
    bool writeStrips(TIFF *tiff) const;
    bool writeTiles(TIFF *tiff) const;
    void fillTile(std::vector<uint8_t> &tile, int plane, uint32_t x, uint32_t y, int64_t tileRowBytes) const;

    TiffLayout m_layout;
    int64_t m_rowBytes = 0;
    std::vector<std::vector<uint8_t>> m_planes;
};
