// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlHeadroom.h"

#include "JxlThreads.h"
#include "LibraryRoom.h"

namespace {

// What libjxl takes a pixel, at most, as measured with libjxl 0.7: a decode with its own
// tools; an encode through its interface on one thread, where what a pixel takes grows
// with the picture (74 bytes at 1024 x 1024, 105 at 2000 x 1500 and 3000 x 2000, 165 at
// 4000 x 3000).
constexpr size_t DecodeBytesAPixel = 24;
constexpr size_t EncodeBytesAPixel = 96;
constexpr size_t EncodeBytesAPixelMoreAMegapixel = 8;
constexpr size_t Megapixel = size_t(1) << 20;

// Each of libjxl's encoding workers keeps buffers of its own beside the picture's
// planes: with five workers under 350 MiB a lossy encode of 2000 x 1500 pixels still
// faulted with only the planes' room asked for. The decode's figure holds them.
constexpr size_t BytesAnEncodingWorker = size_t(16) << 20;

} // namespace

void requireRoomFor(JxlWork work, QSize size)
{
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    if (work == JxlWork::Decode) {
        requireRoomFor(pixels * DecodeBytesAPixel);
        return;
    }
    const size_t bytesAPixel = EncodeBytesAPixel + EncodeBytesAPixelMoreAMegapixel * pixels / Megapixel;
    requireRoomFor(pixels * bytesAPixel + jxlWorkerCount() * BytesAnEncodingWorker);
}
