// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngSampleRows.h"

#include "PictureKindConversion.h"
#include "PngVariant.h"

#include <vector>

namespace {

// Lays out a picture as rows of PNG samples. The constructor settles the working picture and, for
// palette pictures, one index per pixel; pack then writes the chosen columns of one row from them.
// Samples under 8 bits share bytes, 8-bit ones come from the working picture or the indexes, and
// 16-bit ones from the deep pixels, high byte first.
void putBigEndian16(uchar *&out, quint16 value)
{
    *out++ = uchar(value >> 8);
    *out++ = uchar(value);
}

} // namespace

// m_image is filled from m_wide.working(), so m_wide must stay declared before it.
PngSampleRows::PngSampleRows(const QImage &image, const QImage &deep, int colourType, int bitDepth,
                             const QList<QRgb> &palette)
    : m_wide(image, bitDepth == 16 ? deep : QImage())
    , m_image(m_wide.working())
    , m_colourType(colourType)
    , m_bitDepth(bitDepth)
    , m_bitsPerPixel(pngChannels(colourType) * bitDepth)
{
    if (colourType == PngPalette)
        m_indexes = paletteIndexes(m_image, palette);
}

void PngSampleRows::pack(int y, int first, int step, uchar *out) const
{
    const QRgb *row = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
    const int w = width();
    if (m_bitDepth < 8) {
        // Grey levels or palette indexes packed from the high bits down.
        const uchar *indexes = m_colourType == PngPalette ? m_indexes.constScanLine(y) : nullptr;
        const int shiftDown = 8 - m_bitDepth;
        int bit = 8;
        uchar byte = 0;
        for (int x = first; x < w; x += step) {
            // A grey level keeps its top bits: at 2 bits, level 170 becomes 170 >> 6 = 2. An index
            // is already small enough.
            const int sample = indexes ? indexes[x] : qRed(row[x]) >> shiftDown;
            bit -= m_bitDepth;
            // At 2 bits, samples 3, 0, 1 land at bits 6, 4 and 2, giving 0xC4.
            byte |= uchar(sample << bit);
            if (bit == 0) {
                *out++ = byte;
                byte = 0;
                bit = 8;
            }
        }
        // A partly filled last byte keeps zeros in its low bits; after a full one, out is already
        // past the row and must not be written.
        if (bit != 8)
            *out = byte;
        return;
    }
    if (m_colourType == PngPalette) {
        const uchar *indexes = m_indexes.constScanLine(y);
        for (int x = first; x < w; x += step)
            *out++ = indexes[x];
        return;
    }
    const bool grey = m_colourType == PngGrey || m_colourType == PngGreyAlpha;
    const bool alpha = m_colourType == PngGreyAlpha || m_colourType == PngRgba;
    if (m_bitDepth == 8) {
        for (int x = first; x < w; x += step) {
            const QRgb pixel = row[x];
            *out++ = uchar(qRed(pixel));
            if (!grey) {
                *out++ = uchar(qGreen(pixel));
                *out++ = uchar(qBlue(pixel));
            }
            if (alpha)
                *out++ = uchar(qAlpha(pixel));
        }
        return;
    }
    std::vector<QRgba64> wide(static_cast<size_t>(w));
    m_wide.readRow(y, wide.data());
    for (int x = first; x < w; x += step) {
        const QRgba64 pixel = wide[size_t(x)];
        putBigEndian16(out, pixel.red());
        if (!grey) {
            putBigEndian16(out, pixel.green());
            putBigEndian16(out, pixel.blue());
        }
        if (alpha)
            putBigEndian16(out, pixel.alpha());
    }
}
