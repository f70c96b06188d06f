// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

#include <QByteArrayView>

// JPEG XL through libjxl, on every core: lossless stays lossless, lossy is written at
// the quality estimated from the file's size, and the depth (up to 16 bits), alpha,
// colour description (encoded or ICC) and the EXIF and XMP boxes, Brotli-compressed or
// not, are kept. Animations are refused before any pixel is decoded.
class JxlCodec : public SignedCodec<PictureFormat::JpegXl>
{
public:
    // The container's first box, as the format fixes it, and a bare codestream's start.
    static constexpr QByteArrayView ContainerSignature = JxlContainerSignature;
    static constexpr QByteArrayView CodestreamSignature = JxlCodestreamSignature;

    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;
};
