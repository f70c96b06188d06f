// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <QByteArrayView>

// JPEG XL through libjxl, on every core: lossless stays lossless, lossy is written at
// the quality estimated from the file's size, and the depth (up to 16 bits), alpha,
// colour description (encoded or ICC) and the EXIF and XMP boxes, Brotli-compressed or
// not, are kept. Animations are refused before any pixel is decoded.
class JxlCodec : public PictureCodec
{
public:
    // The container's first box, as the format fixes it, and a bare codestream's start.
    static constexpr QByteArrayView ContainerSignature{"\0\0\0\x0CJXL \r\n\x87\n", 12};
    static constexpr QByteArrayView CodestreamSignature{"\xFF\x0A", 2};

    PictureFormat format() const override { return PictureFormat::JpegXl; }
    QString name() const override { return QStringLiteral("JPEG XL"); }
    bool recognises(const QByteArray &head) const override;
    bool startsCutShort(const QByteArray &head) const override;
    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;
};
