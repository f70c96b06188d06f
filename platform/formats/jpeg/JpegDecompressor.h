// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegErrors.h"

#include <cstring>

// A libjpeg decompressor and its errors, let go together.
struct JpegDecompressor
{
    JpegDecompressor() { std::memset(&cinfo, 0, sizeof(cinfo)); }
    ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;

    jpeg_decompress_struct cinfo;
    JpegErrors errors;
};
