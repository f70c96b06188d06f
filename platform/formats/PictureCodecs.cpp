#include "PictureCodec.h"

#include "BmpCodec.h"
#include "GifCodec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "TiffCodec.h"
#include "WebPCodec.h"

#include <stdexcept>

const PictureCodec &codecFor(PictureFormat format)
{
    static const BmpCodec bmp;
    static const GifCodec gif;
    static const JpegCodec jpeg;
    static const PngCodec png;
    static const TiffCodec tiff;
    static const WebPCodec webp;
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
    case PictureFormat::Unknown:
        break;
    }
    throw std::logic_error("no codec for an unknown format");
}
