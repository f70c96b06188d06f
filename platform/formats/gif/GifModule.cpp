// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodecModuleEntry.h"
#include "GifCodec.h"

// Gives the program its GIF codec through a C-linkage entry point.
extern "C" const PictureCodec *vorlix_picture_codec(const char *programVersion)
{
    return codecOfModule<GifCodec>(programVersion);
}
