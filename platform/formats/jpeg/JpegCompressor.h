// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegErrors.h"
#include "PictureCodec.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A libjpeg compressor, with the silent errors installed, writing into memory that
// libjpeg allocates; all let go together.
struct JpegCompressor
{
    JpegCompressor()
    {
        std::memset(&cinfo, 0, sizeof(cinfo));
        cinfo.err = installJpegErrors(errors);
    }
    ~JpegCompressor()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(output);
    }
    JpegCompressor(const JpegCompressor &) = delete;
    JpegCompressor &operator=(const JpegCompressor &) = delete;

    jpeg_compress_struct cinfo;
    JpegErrors errors;
    unsigned char *output = nullptr;
    unsigned long outputSize = 0;
};

// What an encode that libjpeg ended, or that met a coefficient beyond what its
// Huffman coding takes, throws.
[[noreturn]] inline void failJpegEncode(bool outOfMemory)
{
    if (outOfMemory)
        throw std::bad_alloc();
    throw EncodeFailure(QStringLiteral("the picture could not be encoded as JPEG"));
}
