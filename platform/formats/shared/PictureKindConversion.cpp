// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureKindConversion.h"

#include <QColorSpace>
#include <QHash>

#include <limits>
#include <new>

namespace {

// QImage answers a failed allocation with a null image, which must never be written to.
QImage whole(QImage image, QSize size)
{
    // A picture without area is null with no allocation having failed, so only a null image of a
    // real size counts as out of memory.
    if (image.isNull() && !size.isEmpty())
        throw std::bad_alloc();
    return image;
}

bool isPaletteFormat(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// A colour missing from the palette (only a hidden colour of a fully transparent pixel
// can be) takes the closest entry.
int closestEntry(const QList<QRgb> &palette, QRgb colour)
{
    // An empty palette gives 0 as well, since the loop never runs.
    int best = 0;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const long long da = qAlpha(palette[i]) - qAlpha(colour), dr = qRed(palette[i]) - qRed(colour),
                        dg = qGreen(palette[i]) - qGreen(colour), db = qBlue(palette[i]) - qBlue(colour);
        // Alpha weighs as much as a colour channel: fully transparent red is 65025 away from both
        // opaque red and transparent black.
        const long long distance = da * da + dr * dr + dg * dg + db * db;
        // Strictly less, so the earlier of two equally close entries wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QImage toPalette(const QImage &working, QImage::Format format, const QList<QRgb> &palette)
{
    QHash<QRgb, int> indexOf;
    // Runs backwards because insert replaces an earlier value: when a colour appears twice, its
    // lowest index stays. A palette of red, blue, red maps red to 0.
    for (int i = palette.size() - 1; i >= 0; --i)
        indexOf.insert(palette[i], i);
    QImage result = whole(QImage(working.size(), format), working.size());
    result.setColorTable(palette);
    const bool bytePerPixel = format == QImage::Format_Indexed8;
    for (int y = 0; y < working.height(); ++y) {
        // The rows are read as 32-bit pixels, so the working picture must be in such a format.
        const QRgb *from = reinterpret_cast<const QRgb *>(working.constScanLine(y));
        uchar *to = result.scanLine(y);
        for (int x = 0; x < working.width(); ++x) {
            const auto found = indexOf.constFind(from[x]);
            const int index = found != indexOf.cend() ? *found : closestEntry(palette, from[x]);
            // Only Indexed8 has a byte for each pixel; the mono formats pack eight into one, in an
            // order that setPixel takes care of.
            if (bytePerPixel)
                to[x] = static_cast<uchar>(index);
            else
                result.setPixel(x, y, index);
        }
    }
    return result;
}

// Grey pixels are stored as equal red, green and blue, so any channel gives the level
// back exactly; Qt's own conversion weighs the channels and may not.
QImage toGrey(const QImage &working)
{
    QImage result = whole(QImage(working.size(), QImage::Format_Grayscale8), working.size());
    for (int y = 0; y < working.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(working.constScanLine(y));
        uchar *to = result.scanLine(y);
        for (int x = 0; x < working.width(); ++x)
            to[x] = static_cast<uchar>(qRed(from[x]));
    }
    return result;
}

// Needed for images built from scratch, which start without the working picture's resolution,
// colour space and texts.
void copyMetadata(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setColorSpace(from.colorSpace());
    for (const QString &key : from.textKeys())
        to.setText(key, from.text(key));
}

} // namespace

// A palette kind without a colour table goes to Qt's conversion. Sixteen-bit grey comes back as
// 8-bit grey, and an invalid format or one over 32 bits a pixel gets the working picture itself,
// as its 8-bit channels hold nothing more to restore.
QImage restoreKind(const QImage &working, const PictureKind &kind)
{
    QImage result;
    if (isPaletteFormat(kind.pixelFormat) && !kind.colourTable.isEmpty())
        result = toPalette(working, kind.pixelFormat, kind.colourTable);
    else if (kind.pixelFormat == QImage::Format_Grayscale8 || kind.pixelFormat == QImage::Format_Grayscale16)
        result = toGrey(working);
    else if (kind.pixelFormat == QImage::Format_Invalid || QImage::toPixelFormat(kind.pixelFormat).bitsPerPixel() > 32)
        return working;
    else
        return whole(working.convertToFormat(kind.pixelFormat), working.size());
    copyMetadata(working, result);
    return result;
}

// An index is stored in one byte, so the palette may have at most 256 entries. The working
// picture's metadata is not copied, unlike in restoreKind.
QImage paletteIndexes(const QImage &working, const QList<QRgb> &palette)
{
    return toPalette(working, QImage::Format_Indexed8, palette);
}
