// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// What libpng reads from a PNG: the pixels and the metadata blocks Vorlix rewrites.
struct PngPixels
{
    QImage image; // RGB32, or ARGB32 with an alpha channel or tRNS
    QImage deep; // for 16-bit files: RGBA64, or Grayscale16 for grey without tRNS
    int bitDepth = 8;
    int colourType = 2;
    bool interlaced = false;
    QByteArray exif; // the eXIf chunk's TIFF structure, or empty
    QByteArray xmp; // the XMP packet of the iTXt chunk, decompressed, or empty
    QByteArray profileExif; // the EXIF block of an older text profile chunk, or empty
};

// Decodes the whole file with libpng. Throws DecodeFailure: Damaged for whatever libpng
// finds wrong (a bad CRC anywhere, a file cut short, broken pixel data), OutOfMemory
// when it runs out of memory; or std::bad_alloc.
PngPixels readPngPixels(const QByteArray &file);
