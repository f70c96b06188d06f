// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodecModuleEntry.h"
#include "JpegCodec.h"
#include "PictureMetadata.h"

// exiv2 is set up as the module opens, while there is room for it: later, its XMP
// toolkit would fail for want of memory with an exception of its own.
extern "C" const PictureCodec *vorlix_picture_codec(const char *programVersion)
{
    return codecOfModule<JpegCodec>(programVersion, prepareMetadataLibrary);
}
