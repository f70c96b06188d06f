// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodecSupply.h"

#include "BmpCodec.h"
#include "GifCodec.h"
#include "HeifCodec.h"
#include "JpegCodec.h"
#include "JxlCodec.h"
#include "PngCodec.h"
#include "TiffCodec.h"
#include "WebPCodec.h"

#include <stdexcept>

const PictureCodec &suppliedCodec(PictureFormat format)
{
    static const BmpCodec bmp;
    static const PngCodec png;
    static const JpegCodec jpeg;
    static const GifCodec gif;
    static const TiffCodec tiff;
    static const WebPCodec webp;
    static const JxlCodec jxl;
    static const HeifCodec heif;
    switch (format) {
    case PictureFormat::Bmp:
        return bmp;
    case PictureFormat::Png:
        return png;
    case PictureFormat::Jpeg:
        return jpeg;
    case PictureFormat::Gif:
        return gif;
    case PictureFormat::Tiff:
        return tiff;
    case PictureFormat::WebP:
        return webp;
    case PictureFormat::JpegXl:
        return jxl;
    case PictureFormat::Heif:
        return heif;
    case PictureFormat::Unknown:
        break;
    }
    throw std::logic_error("no codec for an unknown format");
}
