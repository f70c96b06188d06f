// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// TIFF and BigTIFF through libtiff, from and to memory: one picture a file, written back
// in the variant it was read in (compression, predictor, depth, samples, alpha kind,
// palette, strips or tiles, byte order) with its resolution, text tags, XMP, IPTC, ICC
// profile and EXIF and GPS directories.
class TiffCodec : public SignedCodec<PictureFormat::Tiff>
{
public:
    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;
};
