// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <cstring>
#include <new>

// The one function each codec module exports, looked up by this name once the module
// is opened. It answers the module's codec, or null when the module was built for
// another version of the program, whose classes may be laid out differently. Throws
// std::bad_alloc when the codec's libraries cannot be set up for want of memory.
inline constexpr char CodecModuleEntryName[] = "vorlix_picture_codec";
using CodecModuleEntry = const PictureCodec *(const char *programVersion);

// The body of a module's entry: its one Codec, once prepare (which answers false when
// memory ran out) has set up the libraries the codec needs.
template<class Codec> const PictureCodec *codecOfModule(const char *programVersion, bool (*prepare)() = nullptr)
{
    if (std::strcmp(programVersion, VORLIX_VERSION) != 0)
        return nullptr;
    if (prepare && !prepare())
        throw std::bad_alloc();
    static const Codec codec;
    return &codec;
}
