#pragma once

#include "Picture.h"
#include "PngChunks.h"

// What a PNG was beyond its pixels, as the writer needs it to write the same variant
// back: the sample layout, and the chunks it carried in their order.
struct PngVariant : FormatVariant
{
    int bitDepth = 8;
    int colourType = 2; // the PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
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
};

// The keyword of the iTXt chunk that holds an XMP packet.
inline constexpr QByteArrayView XmpKeyword("XML:com.adobe.xmp");

// The samples a pixel has in a colour type.
inline int pngChannels(int colourType)
{
    switch (colourType) {
    case 0: // grey
    case 3: // palette
        return 1;
    case 4: // grey and alpha
        return 2;
    case 2: // RGB
        return 3;
    default: // RGBA
        return 4;
    }
}
