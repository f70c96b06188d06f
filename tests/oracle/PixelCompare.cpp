// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelCompare.h"

#include <cstdlib>

#include <QString>

namespace {

// Compares pictures for tests and makes pictures suited to it. The comparison checks sizes, then
// walks row by row and stops at the first pixel with a channel further off than the tolerance, so
// a failure names the topmost difference.
bool within(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

::testing::AssertionResult samePixels(const QImage &actual, const QImage &expected, int tolerance)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    // One common format, so that pictures differing only in how they store pixels compare equal;
    // without an alpha channel, alpha counts as 255.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!within(a.pixel(x, y), e.pixel(x, y), tolerance))
                return ::testing::AssertionFailure()
                    << "first difference at (" << x << ", " << y << "): got #"
                    << QString::number(a.pixel(x, y), 16).rightJustified(8, '0').toStdString() << ", expected #"
                    << QString::number(e.pixel(x, y), 16).rightJustified(8, '0').toStdString();
    return ::testing::AssertionSuccess();
}

QImage distinctPicture(int width, int height, bool withAlpha)
{
    QImage picture(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red and green together number the pixels and repeat only after 251 * 241 = 60491 of
            // them; pixel 300 gets red 49, green 1. Alpha stays within 40 to 239, so no pixel is
            // fully transparent.
            const int n = y * width + x;
            const int alpha = withAlpha ? 40 + (x * 7 + y * 3) % 200 : 255;
            picture.setPixel(x, y, qRgba(n % 251, (n / 251) % 241, (x * 13 + y * 29) % 239, alpha));
        }
    return picture;
}
