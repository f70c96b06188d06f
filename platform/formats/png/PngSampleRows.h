// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WrittenDeepPixels.h"

#include <QImage>
#include <QList>

// The picture's pixels as the samples of one PNG variant, row by row: what the writer
// filters and compresses. Sixteen-bit samples are the picture's written deep pixels, so
// the result is always the picture given.
class PngSampleRows
{
public:
    // image: the eight-bit picture; deep: the same at 16 bits (RGBA64 or Grayscale16)
    // or null; palette: for colour type 3, the entries with their alphas.
    PngSampleRows(const QImage &image, const QImage &deep, int colourType, int bitDepth, const QList<QRgb> &palette);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // The bytes a row of count pixels takes.
    qsizetype rowBytes(int count) const { return (qsizetype(count) * m_bitsPerPixel + 7) / 8; }
    // What a filter compares with: the bytes of one pixel, at least one.
    int filterDistance() const { return qMax(1, m_bitsPerPixel / 8); }
    // Packs pixels first, first + step, ... of row y into out (rowBytes of them).
    void pack(int y, int first, int step, uchar *out) const;

private:
    WrittenDeepPixels m_wide; // the deep pixels only for sixteen-bit samples
    QImage m_image; // its working picture
    QImage m_indexes; // Indexed8, for palette pictures
    int m_colourType;
    int m_bitDepth;
    int m_bitsPerPixel;
};
