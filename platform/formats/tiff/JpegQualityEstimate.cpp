// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegQualityEstimate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

// The luminance table every common encoder scales by its quality setting.
// clang-format off
constexpr std::array<int, 64> BaseLuminance = {
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99,
};
// clang-format on

// The sum over the table scaled to quality, as encoders scale it (with 8-bit entries).
long scaledSum(int quality)
{
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    long sum = 0;
    for (const int entry : BaseLuminance)
        sum += std::clamp<long>((entry * scale + 50) / 100, 1, 255);
    return sum;
}

// The sum over the first table with identifier 0 in a DQT segment; -1 when there is none.
long luminanceSum(QByteArrayView jpeg)
{
    const auto byte = [&](qsizetype at) { return int(uchar(jpeg[at])); };
    for (qsizetype at = 0; at + 4 <= jpeg.size(); ++at) {
        if (byte(at) != 0xFF || byte(at + 1) != 0xDB)
            continue;
        const qsizetype end = std::min<qsizetype>(jpeg.size(), at + 2 + (byte(at + 2) << 8 | byte(at + 3)));
        qsizetype table = at + 4;
        while (table < end) {
            const bool wide = byte(table) >> 4;
            const int identifier = byte(table) & 0x0F;
            const qsizetype entrySize = wide ? 2 : 1;
            if (table + 1 + 64 * entrySize > end)
                break;
            if (identifier == 0) {
                long sum = 0;
                for (int i = 0; i < 64; ++i) {
                    const qsizetype entry = table + 1 + i * entrySize;
                    sum += std::min(255, wide ? byte(entry) << 8 | byte(entry + 1) : byte(entry));
                }
                return sum;
            }
            table += 1 + 64 * entrySize;
        }
    }
    return -1;
}

} // namespace

int estimatedJpegQuality(QByteArrayView jpeg)
{
    const long sum = luminanceSum(jpeg);
    if (sum < 0)
        return 0;
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 100; quality >= 1; --quality) {
        const long distance = std::labs(scaledSum(quality) - sum);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}
