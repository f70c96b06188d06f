#pragma once

#include "JpegErrors.h"

#include <cstdlib>
#include <cstring>

// A libjpeg compressor writing into memory that libjpeg allocates, and its errors;
// all let go together.
struct JpegCompressor
{
    JpegCompressor() { std::memset(&cinfo, 0, sizeof(cinfo)); }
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
