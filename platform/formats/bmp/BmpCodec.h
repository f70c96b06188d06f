// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// Windows and OS/2 bitmaps, read and written by Vorlix itself: every header from the
// 12-byte core header to the V5 header, 1 to 32 bits a pixel, bit-field masks with or
// without alpha, and 8- and 4-bit run-length encoding. A picture is written back as the
// variant it was read as: the headers, masks, palette and colour profile as they were,
// the pixels at the same depth and in the same encoding and row order.
class BmpCodec : public SignedCodec<PictureFormat::Bmp>
{
public:
    Picture decode(const QByteArray &file) const override;
    // Uncompressed rows go to the sink as they are encoded.
    void encode(Picture picture, ByteSink &sink) const override;
};
