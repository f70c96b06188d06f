// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

// WebP through libwebp: lossy pictures written lossy at the quality they were encoded
// at, lossless ones lossless with the colours under transparent pixels kept, alpha
// written as it was compressed, and the ICC, EXIF (made upright) and XMP chunks kept.
// Animations are refused before any pixel is decoded.
class WebPCodec : public PictureCodec
{
public:
    PictureFormat format() const override { return PictureFormat::WebP; }
    QString name() const override { return QStringLiteral("WebP"); }
    bool recognises(const QByteArray &head) const override;
    bool startsCutShort(const QByteArray &head) const override;
    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;
};
