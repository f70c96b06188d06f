// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureCodecs.h"

#include "BmpCodec.h"
#include "GifCodec.h"
#include "HeifCodec.h"
#include "JpegCodec.h"
#include "JxlCodec.h"
#include "PngCodec.h"
#include "TiffCodec.h"
#include "WebPCodec.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

std::span<const PictureCodec *const> pictureCodecs()
{
    // Function statics are built once, on the first call, even when several threads call together,
    // and the pointers handed out stay good until the program exits.
    static const BmpCodec bmp;
    static const PngCodec png;
    static const JpegCodec jpeg;
    static const GifCodec gif;
    static const TiffCodec tiff;
    static const WebPCodec webp;
    static const JxlCodec jxl;
    static const HeifCodec heif;
    // Static too, as the returned span only points into it. Its order is the order of asking in
    // codecRecognising() and of the names in readableFormatNames().
    static const PictureCodec *const codecs[] = {&bmp, &png, &jpeg, &gif, &tiff, &webp, &jxl, &heif};
    return codecs;
}

const PictureCodec *codecRecognising(const QByteArray &head)
{
    const auto codecs = pictureCodecs();
    const auto found = std::ranges::find_if(codecs, [&](const PictureCodec *codec) { return codec->recognises(head); });
    return found == codecs.end() ? nullptr : *found;
}

const PictureCodec &codecFor(PictureFormat format)
{
    for (const PictureCodec *codec : pictureCodecs()) {
        if (codec->format() == format)
            return *codec;
    }
    // Unrecognised bytes give null from codecRecognising(), but a format without a codec is the
    // caller's mistake, so it throws.
    throw std::logic_error("no codec for an unknown format");
}

PictureFormat sniffPictureFormat(const QByteArray &data)
{
    const PictureCodec *codec = codecRecognising(data);
    return codec ? codec->format() : PictureFormat::Unknown;
}

bool isCutBeforeItsFormatShows(const QByteArray &data)
{
    // A true answer does not rule out that a codec recognises the bytes, so readableCodec() asks
    // only after codecRecognising() gave null.
    return std::ranges::any_of(pictureCodecs(), [&](const PictureCodec *codec) { return codec->startsCutShort(data); });
}

QString readableFormatNames()
{
    QStringList names;
    for (const PictureCodec *codec : pictureCodecs())
        names << codec->name();
    return names.join(QStringLiteral(", "));
}
