// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"

#include <jxl/codestream_header.h>
#include <jxl/color_encoding.h>

#include <QByteArray>
#include <QImage>

// What a JPEG XL file was, so that the result is written as the same kind of file.
struct JxlVariant : FormatVariant
{
    // As read: bit depth, colour channels, alpha and its depth, the HDR levels.
    JxlBasicInfo info{};
    JxlExtraChannelInfo alpha{}; // when info.alpha_bits > 0
    bool lossless = true;
    // Lossy only: a sample of the picture as read, and the bytes the file's own
    // codestream took for as much of it. The save finds the distance that meets them.
    QImage measured, measuredDeep;
    double measuredBytes = 0;
    // The colour description: the ICC profile when the file has one, else the encoded one.
    JxlColorEncoding colour{};
    QByteArray icc;
    bool container = false;
    // EXIF as a TIFF structure (the box's offset field left off); XMP as its packet.
    QByteArray exif, xmp;
    bool exifCompressed = false, xmpCompressed = false;
};
