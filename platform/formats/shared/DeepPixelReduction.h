// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRgba64>

#include <new>

// A deep pixel (RGBA64 or Grayscale16) as 16-bit channels, grey repeated into red,
// green and blue.
inline QRgba64 widePixel(const QImage &deep, const uchar *row, int x)
{
    if (deep.format() == QImage::Format_Grayscale16) {
        const quint16 level = reinterpret_cast<const quint16 *>(row)[x];
        return QRgba64::fromRgba64(level, level, level, 0xFFFF);
    }
    return reinterpret_cast<const QRgba64 *>(row)[x];
}

// The same pixel at eight bits a channel, rounded to nearest: one rounding for the
// picture the swirl walks and for the writer that checks which deep pixels still
// belong to the swirled picture.
inline QRgb reducedDeepPixel(const QImage &deep, const uchar *row, int x)
{
    return widePixel(deep, row, x).toArgb32();
}

// The whole picture at eight bits a channel, as the swirl walks it.
inline QImage reducedToEightBits(const QImage &deep, bool hasAlpha)
{
    QImage image(deep.size(), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < deep.height(); ++y) {
        const uchar *from = deep.constScanLine(y);
        QRgb *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < deep.width(); ++x)
            to[x] = reducedDeepPixel(deep, from, x);
    }
    return image;
}
