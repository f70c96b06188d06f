// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"
#include "PngChunks.h"

// The colour types of PNG's header.
enum PngColourType { PngGrey = 0, PngRgb = 2, PngPalette = 3, PngGreyAlpha = 4, PngRgba = 6 };

// What a PNG was beyond its pixels, as the writer needs it to write the same variant
// back: the sample layout, and the chunks it carried in their order.
struct PngVariant : FormatVariant
{
    int bitDepth = 8;
    int colourType = PngRgb;
    bool interlaced = false;
    // Every row of the file was stored unfiltered (as size optimisers find best for
    // some screenshots and drawings): the result's rows are too.
    bool unfiltered = false;
    // The palette with the tRNS alphas, in the file's order, so pixels find their index again.
    QList<QRgb> palette;
    // Every chunk but IHDR, IDAT and IEND that the result carries, in the file's order;
    // the pixel data goes after the first chunksBeforeData of them. eXIf and the XMP
    // packet are rewritten for the result as they are written; the rest is copied.
    QList<PngChunk> chunks;
    qsizetype chunksBeforeData = 0;
    // The XMP packet as read (decompressed), or empty.
    QByteArray xmp;
    // The EXIF block of the older text profile (tEXt or zTXt), or empty.
    QByteArray profileExif;
};

// The keyword of the iTXt chunk that holds an XMP packet.
inline constexpr QByteArrayView XmpKeyword("XML:com.adobe.xmp");

// The samples a pixel has in a colour type.
inline int pngChannels(int colourType)
{
    switch (colourType) {
    case PngGrey:
    case PngPalette:
        return 1;
    case PngGreyAlpha:
        return 2;
    case PngRgb:
        return 3;
    default:
        return 4;
    }
}
