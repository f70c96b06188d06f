// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

// TIFF and BigTIFF through libtiff, from and to memory: one picture a file, written back
// in the variant it was read in (compression, predictor, depth, samples, alpha kind,
// palette, strips or tiles, byte order) with its resolution, text tags, XMP, IPTC, ICC
// profile and EXIF and GPS directories.
class TiffCodec : public PictureCodec
{
public:
    PictureFormat format() const override { return PictureFormat::Tiff; }
    QString name() const override { return QStringLiteral("TIFF"); }
    bool recognises(const QByteArray &head) const override;
    bool startsCutShort(const QByteArray &head) const override;
    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;
};
