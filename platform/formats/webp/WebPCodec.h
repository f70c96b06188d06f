// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// WebP through libwebp: lossy pictures written lossy at the quality they were encoded
// at, lossless ones lossless with the colours under transparent pixels kept, alpha
// written as it was compressed, and the ICC, EXIF (made upright) and XMP chunks kept.
// Animations are refused before any pixel is decoded.
class WebPCodec : public SignedCodec<PictureFormat::WebP>
{
public:
    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;
};
