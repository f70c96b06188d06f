// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

// PNG through libpng for reading and our own writer: every bit depth, colour type and
// interlacing read, written back as the same variant with the file's chunks; 16-bit
// files keep their 16 bits. Animated PNGs are refused.
class PngCodec : public PictureCodec
{
public:
    PictureFormat format() const override { return PictureFormat::Png; }
    QString name() const override { return QStringLiteral("PNG"); }
    bool recognises(const QByteArray &head) const override;
    bool startsCutShort(const QByteArray &head) const override;
    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;
};
