// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// JPEG through libjpeg: grey, YCbCr, RGB, CMYK and YCCK files, baseline, progressive or
// arithmetic-coded. The result is written with the file's own quantisation tables,
// chroma subsampling, progression and restart interval, and with its markers (EXIF
// made upright, XMP, IPTC, ICC, comments, other application data). Gain maps and depth
// maps after the picture come and go as its auxiliary pictures.
class JpegCodec : public SignedCodec<PictureFormat::Jpeg>
{
public:
    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;

private:
    // The picture the file begins with, alone.
    Picture decodeOne(const QByteArray &file) const;
    QByteArray encodeOne(const Picture &picture) const;
};
