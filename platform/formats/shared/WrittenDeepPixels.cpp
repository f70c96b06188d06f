// SPDX-License-Identifier: GPL-3.0-or-later
#include "WrittenDeepPixels.h"

#include "DeepPixelReduction.h"

#include <new>

namespace {

// RGB32 keeps its unused top byte at 0xFF, so it reads as opaque ARGB32 without a copy.
QImage asArgb32(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    // A null result means either a null input or a failed allocation. Only the second is an error,
    // so a null picture passes through as null.
    if (converted.isNull() && !image.isNull())
        throw std::bad_alloc();
    return converted;
}

// Null for a missing or wrongly sized deep picture, which makes readRow widen the working colours
// throughout. Any other format becomes RGBA64, so m_deep has one of two formats.
QImage deepOfSize(const QImage &deep, QSize size)
{
    if (deep.isNull() || deep.size() != size)
        return {};
    if (deep.format() == QImage::Format_RGBA64 || deep.format() == QImage::Format_Grayscale16)
        return deep;
    QImage converted = deep.convertToFormat(QImage::Format_RGBA64);
    if (converted.isNull())
        throw std::bad_alloc();
    return converted;
}

} // namespace

WrittenDeepPixels::WrittenDeepPixels(const QImage &working, const QImage &deep)
    : m_working(asArgb32(working))
    , m_deep(deepOfSize(deep, working.size()))
{ }

void WrittenDeepPixels::readRow(int y, QRgba64 *out) const
{
    // Both rows share y and x, which is why the constructor insists on equal sizes. A widened
    // working channel repeats its byte: 0x80 becomes 0x8080.
    const auto *colours = reinterpret_cast<const QRgb *>(m_working.constScanLine(y));
    const uchar *deepRow = m_deep.isNull() ? nullptr : m_deep.constScanLine(y);
    for (int x = 0; x < width(); ++x)
        out[x] = deepRow && reducedDeepPixel(m_deep, deepRow, x) == colours[x] ? widePixel(m_deep, deepRow, x)
                                                                               : QRgba64::fromArgb32(colours[x]);
}
