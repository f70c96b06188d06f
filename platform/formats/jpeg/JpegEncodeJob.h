// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <jpeglib.h>

#include <functional>

// One picture to be written as JPEG, told alike to every compressor that takes part in
// writing it.
struct JpegEncodeJob
{
    JDIMENSION width = 0, height = 0;
    int inputComponents = 3;
    J_COLOR_SPACE inputColourSpace = JCS_RGB;
    // Called after jpeg_set_defaults: the file's colour space, sampling, quantisation
    // tables, coding, progression and header fields.
    std::function<void(jpeg_compress_struct &)> configure;
    // Called once the file's header is written: the markers that follow it.
    std::function<void(jpeg_compress_struct &)> writeMarkers;
    // Row y's samples laid out as inputColourSpace says; scratch has room for one row,
    // for a row that has to be made. Called from several threads at once.
    std::function<const JSAMPLE *(int y, JSAMPLE *scratch)> row;
};
