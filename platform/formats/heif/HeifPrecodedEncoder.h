// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifHandles.h"
#include "HeifTileEncoder.h"

// An encoder plug-in of libheif's that codes nothing: for each picture it is given, it
// hands libheif the packets of a tile coded beforehand, so that libheif lays out the
// tile, its properties and its place in the grid as it does for any tile it codes.
class HeifPrecodedEncoder
{
public:
    // An encoder of the plug-in, registered with libheif on first use, for pictures
    // coded as compression. Its "chroma" parameter, named as x265's and libaom's, says
    // what the pictures are converted to, as the real encoder would have them.
    static HeifEncoder encoderFor(heif_context *context, heif_compression_format compression);

    // The tile that the next picture coded on this thread, while this lives, is handed.
    class Handing
    {
    public:
        explicit Handing(const HeifCodedPicture &tile);
        ~Handing();
        Handing(const Handing &) = delete;
        Handing &operator=(const Handing &) = delete;
    };
};
