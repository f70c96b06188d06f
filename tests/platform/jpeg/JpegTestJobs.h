// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegEncodeJob.h"

#include <QImage>

#include <ostream>
#include <vector>

// JPEG files of every kind the strip encode and decode meet, written by libjpeg from
// the photo-like picture.

// How a row's file is written; everything else is jpeg_set_defaults'.
struct JpegSettings
{
    J_COLOR_SPACE colourSpace = JCS_YCbCr;
    int lumaHorizontal = 2, lumaVertical = 2; // the others 1 x 1
    int quality = 92;
    bool optimise = true;
    bool progressive = false;
    bool coefficientsLeftOut = false; // progressive, the last bit of the AC never sent
    bool arithmetic = false;
    unsigned int restartInterval = 0; // in MCUs
    int restartInRows = 0;
    int smoothing = 0;
    J_DCT_METHOD dct = JDCT_ISLOW;
};

struct JpegJobRow
{
    const char *name;
    int width, height;
    JpegSettings settings;
};

std::ostream &operator<<(std::ostream &out, const JpegJobRow &row);

const std::vector<JpegJobRow> &jpegJobRows();

// The photo as the row's colour space takes it in: grey bytes, or BGRX words whose four
// bytes are the inks of a CMYK row.
QImage jobPicture(const JpegJobRow &row);

// The job writing picture, which must outlive it, with the row's settings.
JpegEncodeJob jobFor(const JpegJobRow &row, const QImage &picture);
