// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeepPixels.h"

#include "RingWalk.h"
#include "Surface.h"

#include <cstring>
#include <new>

namespace {

// A surface whose every pixel holds its own index, y * width + x, as a colour value.
// Indexes stay below 2^28 (MaxPicturePixels), so the top byte is never 0xFF and no
// index can be mistaken for the outside-the-picture marker or its stand-in; the
// surface keeps alpha, so no bits of an index are forced on the way through.
Surface indexSurface(int width, int height)
{
    QImage indexes(width, height, QImage::Format_ARGB32);
    if (indexes.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(indexes.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = Surface::toArgb(static_cast<ColourValue>(qint64(y) * width + x));
    }
    return Surface(std::move(indexes));
}

} // namespace

// The walk is run on indexes instead of colours: afterwards each Dest pixel names the
// source pixel that landed there (or itself, where nothing landed), and the deep
// pixels are gathered along that mapping, whole, at their own depth.
QImage swirlDeepPixels(const QImage &deep, double angle)
{
    if (deep.isNull())
        return deep;
    const int width = deep.width(), height = deep.height();
    const Surface source = indexSurface(width, height);
    Surface dest = indexSurface(width, height);
    RingWalk(source, dest, angle).run([](double) { });
    const QImage landed = dest.image();

    // A copy keeps the colour space and resolution along with the pixels.
    QImage result = deep.copy();
    if (result.isNull())
        throw std::bad_alloc();
    const qsizetype pixelBytes = deep.depth() / 8;
    for (int y = 0; y < height; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(landed.constScanLine(y));
        uchar *to = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const ColourValue index = Surface::toColourValue(from[x]);
            const uchar *pixel = deep.constScanLine(int(index / width)) + qsizetype(index % width) * pixelBytes;
            std::memcpy(to + x * pixelBytes, pixel, pixelBytes);
        }
    }
    return result;
}
