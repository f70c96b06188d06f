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

#include <algorithm>
#include <stdexcept>

// Looks a format up among codecs linked into the program. They are built together on the first
// call and live until exit, so the reference stays good.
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
    static const PictureCodec *const codecs[] = {&bmp, &png, &jpeg, &gif, &tiff, &webp, &jxl, &heif};
    // Each codec names its own format, so the list's order does not matter while formats differ.
    const auto found = std::ranges::find(codecs, format, &PictureCodec::format);
    if (found == std::end(codecs))
        throw std::logic_error("no codec for an unknown format");
    return **found;
}
