/*
 * Bounds a picture's declared size and maps each known format to its codec: PNG has its own class,
 * the other five share QtPictureCodec.
 */
#include "PictureCodec.h"

#include "PngCodec.h"
#include "QtPictureCodec.h"

#include <stdexcept>

void checkDeclaredSize(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        throw DecodeFailure(DecodeProblem::Damaged);
    // The width is widened to 64 bits before multiplying, so the pixel count is not limited by
    // int.
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64(size.width()) * size.height() > MaxPicturePixels)
        throw DecodeFailure(DecodeProblem::TooLarge, size);
}

const PictureCodec &codecFor(PictureFormat format)
{
    // The codecs are built on the first call and live until the program ends, so the returned
    // reference stays valid.
    static const PngCodec png;
    static const QtPictureCodec bmp(PictureFormat::Bmp), jpeg(PictureFormat::Jpeg),
        gif(PictureFormat::Gif), tiff(PictureFormat::Tiff), webp(PictureFormat::WebP);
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
