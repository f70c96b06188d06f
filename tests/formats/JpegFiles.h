// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <jpeglib.h>

#include <array>
#include <utility>
#include <vector>

// JPEG files written and read with libjpeg itself, as cameras and editors make them:
// what the JPEG variant table starts from and what it checks the saved file against.

struct JpegRecipe
{
    int quality = 85;
    J_COLOR_SPACE colourSpace = JCS_YCbCr; // JCS_GRAYSCALE, JCS_RGB, JCS_CMYK, JCS_YCCK
    int lumaHorizontal = 2, lumaVertical = 2; // the first component's sampling, the others 1 x 1
    bool progressive = false;
    bool arithmetic = false;
    unsigned int restartInterval = 0; // in MCUs
    UINT8 densityUnit = 1; // dots per inch
    UINT16 xDensity = 300, yDensity = 300;
    QByteArray exif; // the TIFF structure; written with the "Exif\0\0" prefix
    QByteArray xmp;
    QByteArray iptc; // the whole APP13 payload ("Photoshop 3.0\0" ...)
    QByteArray icc;
    QByteArray comment;
    std::vector<std::pair<int, QByteArray>> otherMarkers; // code and whole payload, written last
};

QByteArray jpegFile(const QImage &picture, const JpegRecipe &recipe);

// What the saved file says of itself.
struct JpegHeader
{
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    std::vector<std::pair<int, int>> sampling; // each component's factors
    bool progressive = false;
    bool arithmetic = false;
    unsigned int restartInterval = 0;
    std::vector<std::array<UINT16, DCTSIZE2>> quantTables;
    bool jfif = false;
    UINT8 densityUnit = 0;
    UINT16 xDensity = 0, yDensity = 0;
    QByteArray exif, xmp, iptc, icc, comment;
};

JpegHeader jpegHeader(const QByteArray &file);

// The stored pixels, with no orientation applied, as RGB32.
QImage storedJpegPixels(const QByteArray &file);

// An APP13 payload with one IPTC caption, as Photoshop writes it.
QByteArray photoshopIptc(const QByteArray &caption);

// A small ICC profile's bytes (a real profile's header and tag table; readers check those).
QByteArray smallIccProfile();
