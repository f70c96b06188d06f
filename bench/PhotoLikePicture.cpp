// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhotoLikePicture.h"

#include <cmath>
#include <cstdint>

// Shades each pixel by its position scaled to 0..1, then adds grain from one generator that runs
// on across rows, so the visiting order affects the result.
QImage photoLikePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::uint32_t grain = 2463534242u;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A xorshift step: the seed must not be zero, or the state would stay zero.
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            const int noise = static_cast<int>(grain % 9) - 4;
            const double u = double(x) / width, v = double(y) / height;
            const bool stripe = std::sin(u * 40 + v * 25) > 0.6;
            const int red = static_cast<int>(120 + 100 * std::sin(u * 6.1) * std::cos(v * 3.7)) + noise;
            const int green = static_cast<int>(110 + 90 * std::cos(u * 2.3 + v * 4.9)) + noise + (stripe ? 30 : 0);
            const int blue = static_cast<int>(100 + 80 * std::sin(v * 5.3 - u)) + noise;
            // Green peaks at 110 + 90 + 4 + 30 = 234 and no channel falls below 16, so the bounds
            // matter only if the constants change.
            row[x] = qRgb(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255));
        }
    }
    return picture;
}
