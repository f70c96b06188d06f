// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// PNG through libpng for reading and our own writer: every bit depth, colour type and
// interlacing read, written back as the same variant with the file's chunks; 16-bit
// files keep their 16 bits. Animated PNGs are refused.
class PngCodec : public SignedCodec<PictureFormat::Png>
{
public:
    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;
};
