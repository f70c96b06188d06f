// SPDX-License-Identifier: GPL-3.0-or-later
#include "TiffSamplePlanes.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a picture's samples in memory in the packed form libtiff uses, and moves them to and from
// strips or tiles. Interleaved samples share one buffer, while separate planes have one each; rows
// start on a byte boundary. Single samples are reached through a row pointer and a bit offset, so
// both arrangements and the sample depths go through the same arithmetic. Reading fails unless
// libtiff's sizes agree with those worked out from the layout, since the buffers are sized from
// the layout alone.
int64_t bytesForBits(int64_t bits)
{
    return (bits + 7) / 8;
}

// Rounds up so that a shorter last strip counts: 100 rows at 32 a strip give 131 / 32 = 4 strips,
// the last with 4 rows. rowsPerStrip must not be zero, and the sum has to fit 32 bits.
uint32_t stripsPerPlane(const TiffLayout &layout)
{
    return (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
}

} // namespace

// Ten 1-bit samples in a row take 10 bits, rounded up to 2 bytes. The width is widened to 64 bits
// before multiplying so that large rows do not overflow. The buffers start as zeros.
TiffSamplePlanes::TiffSamplePlanes(const TiffLayout &layout)
    : m_layout(layout)
    , m_rowBytes(bytesForBits(int64_t(layout.width) * samplesInPlane() * layout.bitsPerSample))
    , m_planes(size_t(planeCount()), std::vector<uint8_t>(size_t(m_rowBytes * layout.height)))
{ }

const uint8_t *TiffSamplePlanes::rowOf(uint32_t y, int index) const
{
    return m_planes[m_layout.separatePlanes ? size_t(index) : 0].data() + int64_t(y) * m_rowBytes;
}

// With separate planes index has already chosen the buffer, so only x counts. Interleaved, 8-bit
// samples with three to a pixel put x 5, index 1 at sample 16, which is bit 128 or byte 16.
int64_t TiffSamplePlanes::bitOf(uint32_t x, int index) const
{
    const int64_t inPlane = m_layout.separatePlanes ? int64_t(x) : int64_t(x) * m_layout.samplesPerPixel + index;
    return inPlane * m_layout.bitsPerSample;
}

uint32_t TiffSamplePlanes::sample(uint32_t x, uint32_t y, int index) const
{
    const uint8_t *row = rowOf(y, index);
    const int64_t bit = bitOf(x, index);
    switch (m_layout.bitsPerSample) {
    case 16: {
        // Copied in host byte order, as libtiff swaps 16-bit data when reading and writing. memcpy
        // avoids relying on alignment.
        uint16_t value;
        std::memcpy(&value, row + bit / 8, 2);
        return value;
    }
    case 8:
        return row[bit / 8];
    default: {
        // Sub-byte samples fill each byte from its high bit down.
        const int bits = m_layout.bitsPerSample;
        // For 2-bit samples at x 1 the bit is 2 and the shift 8 - 2 - 2 = 4, so a byte of 0xE4
        // gives 2. This needs depths that divide 8, as a sample is taken from one byte.
        const int shift = 8 - bits - int(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
    }
}

void TiffSamplePlanes::setSample(uint32_t x, uint32_t y, int index, uint32_t value)
{
    uint8_t *row = m_planes[m_layout.separatePlanes ? size_t(index) : 0].data() + int64_t(y) * m_rowBytes;
    const int64_t bit = bitOf(x, index);
    switch (m_layout.bitsPerSample) {
    case 16: {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(row + bit / 8, &narrow, 2);
        return;
    }
    case 8:
        row[bit / 8] = uint8_t(value);
        return;
    default: {
        const int bits = m_layout.bitsPerSample;
        const int shift = 8 - bits - int(bit % 8);
        // The mask keeps the neighbours in the byte and cuts off excess bits of value. Writing 1
        // to the 2-bit sample at x 1 turns 0xE4 into 0xD4, with mask 0x30.
        const uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
        row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((value << shift) & mask));
        return;
    }
    }
}

bool TiffSamplePlanes::readFrom(TIFF *tiff)
{
    // A different row size means that libtiff would deliver data in another arrangement than
    // sample() expects. When false is returned later on, the planes may already be partly filled.
    if (TIFFScanlineSize64(tiff) != uint64_t(m_rowBytes))
        return false;
    return m_layout.tiled ? readTiles(tiff) : readStrips(tiff);
}

// The tags of tiff must already describe the same layout, because libtiff works out strip and tile
// sizes and numbers from them.
bool TiffSamplePlanes::writeTo(TIFF *tiff) const
{
    return m_layout.tiled ? writeTiles(tiff) : writeStrips(tiff);
}

bool TiffSamplePlanes::readStrips(TIFF *tiff)
{
    const uint32_t strips = stripsPerPlane(m_layout);
    // Multiplied in 64 bits so that the number of strips needed cannot wrap and slip past the
    // test.
    if (TIFFNumberOfStrips(tiff) < uint64_t(strips) * planeCount())
        return false;
    for (int plane = 0; plane < planeCount(); ++plane) {
        for (uint32_t strip = 0; strip < strips; ++strip) {
            const uint32_t firstRow = strip * m_layout.rowsPerStrip;
            // The last strip may be shorter: with 100 rows at 32 a strip, strip 3 starts at row 96
            // and has 4 rows.
            const uint32_t rows = std::min(m_layout.rowsPerStrip, m_layout.height - firstRow);
            const tmsize_t size = tmsize_t(rows * m_rowBytes);
            uint8_t *into = m_planes[size_t(plane)].data() + int64_t(firstRow) * m_rowBytes;
            // Strips are numbered through one plane after another, so with 4 strips a plane, strip
            // 1 of plane 2 is number 9. A short count fails as well as an error, as the rest of
            // the strip would be missing.
            if (TIFFReadEncodedStrip(tiff, uint32_t(plane) * strips + strip, into, size) != size)
                return false;
        }
    }
    return true;
}

bool TiffSamplePlanes::writeStrips(TIFF *tiff) const
{
    const uint32_t strips = stripsPerPlane(m_layout);
    // libtiff may change the data it is given (the predictor's differences, byte swapping).
    std::vector<uint8_t> scratch;
    for (int plane = 0; plane < planeCount(); ++plane) {
        for (uint32_t strip = 0; strip < strips; ++strip) {
            const uint32_t firstRow = strip * m_layout.rowsPerStrip;
            const uint32_t rows = std::min(m_layout.rowsPerStrip, m_layout.height - firstRow);
            const uint8_t *from = m_planes[size_t(plane)].data() + int64_t(firstRow) * m_rowBytes;
            scratch.assign(from, from + rows * m_rowBytes);
            if (TIFFWriteEncodedStrip(tiff, uint32_t(plane) * strips + strip, scratch.data(), tmsize_t(scratch.size()))
                < 0)
                return false;
        }
    }
    return true;
}

bool TiffSamplePlanes::readTiles(TIFF *tiff)
{
    const int64_t tileRowBytes = bytesForBits(int64_t(m_layout.tileWidth) * samplesInPlane() * m_layout.bitsPerSample);
    const tmsize_t tileSize = tmsize_t(tileRowBytes * m_layout.tileLength);
    // A tile is decoded whole, padding included, into a buffer of this size, so libtiff's idea of
    // a tile has to match exactly.
    if (TIFFTileSize64(tiff) != uint64_t(tileSize))
        return false;
    std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
    for (int plane = 0; plane < planeCount(); ++plane) {
        for (uint32_t y = 0; y < m_layout.height; y += m_layout.tileLength) {
            for (uint32_t x = 0; x < m_layout.width; x += m_layout.tileWidth) {
                const uint32_t number = TIFFComputeTile(tiff, x, y, 0, uint16_t(plane));
                if (TIFFReadEncodedTile(tiff, number, tile.data(), tileSize) != tileSize)
                    return false;
                // Dropping the remainder is exact as long as tileWidth is a multiple of 8, since
                // tiles then start on a whole byte at any depth.
                const int64_t xByte = bitOf(x, 0) / 8;
                // Leaves out the padding on the right. A row of 100 pixels at 3 bytes has 300
                // bytes; the 64-wide tile at x 64 starts at byte 192, so 108 of its 192 bytes are
                // copied.
                const int64_t copied = std::min(tileRowBytes, m_rowBytes - xByte);
                const uint32_t rows = std::min(m_layout.tileLength, m_layout.height - y);
                for (uint32_t row = 0; row < rows; ++row)
                    std::memcpy(m_planes[size_t(plane)].data() + int64_t(y + row) * m_rowBytes + xByte,
                                tile.data() + row * tileRowBytes, size_t(copied));
            }
        }
    }
    return true;
}

// The parts of an edge tile outside the picture repeat its last row and, for whole-byte
// samples, its last column: a JPEG-compressed tile then has no edge of its own there.
void TiffSamplePlanes::fillTile(std::vector<uint8_t> &tile, int plane, uint32_t x, uint32_t y,
                                int64_t tileRowBytes) const
{
    // Padding that the steps below do not reach, such as that beside 1-bit samples, is left as
    // zeros and not as data from the previous tile.
    std::fill(tile.begin(), tile.end(), uint8_t(0));
    const int64_t xByte = bitOf(x, 0) / 8;
    const int64_t copied = std::min(tileRowBytes, m_rowBytes - xByte);
    const int64_t pixelBytes = samplesInPlane() * m_layout.bitsPerSample / 8;
    for (uint32_t row = 0; row < m_layout.tileLength; ++row) {
        // Rows below the picture take its last row: with height 100 and a tile starting at 64,
        // tile rows 36 and on all use row 99.
        const uint32_t from = std::min(y + row, m_layout.height - 1);
        uint8_t *into = tile.data() + row * tileRowBytes;
        std::memcpy(into, m_planes[size_t(plane)].data() + int64_t(from) * m_rowBytes + xByte, size_t(copied));
        if (pixelBytes == 0)
            continue;
        // Repeats the last real pixel. With 108 of 192 bytes copied and 3 bytes a pixel, bytes 105
        // to 107 are written 28 times; a tile wholly inside the picture's width skips the loop.
        for (int64_t at = copied; at + pixelBytes <= tileRowBytes; at += pixelBytes)
            std::memcpy(into + at, into + copied - pixelBytes, size_t(pixelBytes));
    }
}

bool TiffSamplePlanes::writeTiles(TIFF *tiff) const
{
    const int64_t tileRowBytes = bytesForBits(int64_t(m_layout.tileWidth) * samplesInPlane() * m_layout.bitsPerSample);
    const tmsize_t tileSize = tmsize_t(tileRowBytes * m_layout.tileLength);
    std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
    for (int plane = 0; plane < planeCount(); ++plane) {
        for (uint32_t y = 0; y < m_layout.height; y += m_layout.tileLength) {
            for (uint32_t x = 0; x < m_layout.width; x += m_layout.tileWidth) {
                // The tile is rebuilt in full before each write, so the buffer can be reused even
                // if libtiff changed it while encoding the one before.
                fillTile(tile, plane, x, y, tileRowBytes);
                const uint32_t number = TIFFComputeTile(tiff, x, y, 0, uint16_t(plane));
                if (TIFFWriteEncodedTile(tiff, number, tile.data(), tileSize) < 0)
                    return false;
            }
        }
    }
    return true;
}
