// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureMetadata.h"

#include <QRgba64>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks turnedUpright for the eight EXIF orientations in four pixel formats. A picture whose
// pixels all differ is turned, and each pixel of the result is compared with the place in the
// stored picture that storedAt works out on its own. Width and height differ, so a result with its
// sides the wrong way round cannot pass.
constexpr int Width = 7, Height = 5;

// Every pixel's bytes differ from every other's, whatever the format.
QImage numberedPicture(QImage::Format format)
{
    QImage picture(Width, Height, format);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Counts from 1 to 35, so the products below stay in range: 35 * 1601 + 3 = 56038 fits
            // sixteen bits and 35 * 7 = 245 fits eight.
            const int n = y * Width + x + 1;
            // The sixteen-bit formats are written directly, since setPixel takes only eight bits a
            // channel.
            if (format == QImage::Format_Grayscale16)
                reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = quint16(n * 1031);
            else if (format == QImage::Format_RGBA64)
                reinterpret_cast<QRgba64 *>(picture.scanLine(y))[x]
                    = QRgba64::fromRgba64(quint16(n * 1031), quint16(n * 7), quint16(65535 - n), quint16(n * 1601 + 3));
            else
                picture.setPixel(x, y, qRgba(n * 7, 255 - n, n * 3, n * 5 + 1));
        }
    return picture;
}

// Where the upright picture's pixel (x, y) is stored in a picture of each orientation.
QPoint storedAt(int orientation, int x, int y)
{
    // From 5 on, x and y trade places, so x runs to Height - 1 and y to Width - 1. With
    // orientation 6, the upright top left (0, 0) is stored at the bottom left (0, 4), and the
    // upright top right (4, 0) at (0, 0).
    switch (orientation) {
    case 2:
        return {Width - 1 - x, y};
    case 3:
        return {Width - 1 - x, Height - 1 - y};
    case 4:
        return {x, Height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, Height - 1 - x};
    case 7:
        return {Width - 1 - y, Height - 1 - x};
    case 8:
        return {Width - 1 - y, x};
    default:
        return {x, y};
    }
}

class TurnedUpright : public ::testing::TestWithParam<std::tuple<QImage::Format, int>>
{ };

TEST_P(TurnedUpright, MovesEveryPixelWholeAndKeepsTheFormat)
{
    const auto [format, orientation] = GetParam();
    const QImage stored = numberedPicture(format);
    const QImage upright = turnedUpright(stored, orientation);
    ASSERT_EQ(upright.format(), format);
    const bool sideways = orientation >= 5;
    // Must hold before the loops, which would otherwise map positions outside the stored picture.
    ASSERT_EQ(upright.size(), sideways ? QSize(Height, Width) : QSize(Width, Height));
    // 2, 4 or 8 bytes, depending on the format.
    const int bytes = stored.depth() / 8;
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
            const QPoint from = storedAt(orientation, x, y);
            // Comparing raw bytes covers alpha and the low bytes of deep channels, which a
            // comparison of eight-bit colours would miss.
            ASSERT_EQ(std::memcmp(upright.constScanLine(y) + x * bytes,
                                  stored.constScanLine(from.y()) + from.x() * bytes, size_t(bytes)),
                      0)
                << "pixel (" << x << ", " << y << ")";
        }
}

// Range leaves out its end, so this gives orientations 1 to 8, each with every format: 32 tests.
INSTANTIATE_TEST_SUITE_P(Orientations, TurnedUpright,
                         ::testing::Combine(::testing::Values(QImage::Format_ARGB32, QImage::Format_RGB32,
                                                              QImage::Format_RGBA64, QImage::Format_Grayscale16),
                                            ::testing::Range(1, 9)),
                         [](const auto &info) {
                             const char *format = "";
                             switch (std::get<0>(info.param)) {
                             case QImage::Format_ARGB32:
                                 format = "Argb32";
                                 break;
                             case QImage::Format_RGB32:
                                 format = "Rgb32";
                                 break;
                             case QImage::Format_RGBA64:
                                 format = "Rgba64";
                                 break;
                             // Only Grayscale16 gets here. Another format added to the values
                             // needs its own case, or its tests would share these names, and
                             // GoogleTest requires names to be unique.
                             default:
                                 format = "Grey16";
                                 break;
                             }
                             return std::string(format) + "_Orientation" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
