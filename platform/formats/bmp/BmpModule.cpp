// SPDX-License-Identifier: GPL-3.0-or-later
#include "BmpCodec.h"
#include "CodecModuleEntry.h"

// Exports the bitmap codec under an unmangled name, which lookup by CodecModuleEntryName needs.
extern "C" const PictureCodec *vorlix_picture_codec(const char *programVersion)
{
    return codecOfModule<BmpCodec>(programVersion);
}
