// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <vector>

// A PNG written by libpng from samples chosen here, and what a reader must find in it.
struct PngFixtureLayout
{
    int colourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool transparency = false; // a tRNS chunk
    bool interlaced = false;
    bool everyMetadataChunk = false; // text, pHYs, gAMA, cHRM, iCCP, eXIf, XMP
    bool colourAndTimeChunks = false; // sRGB, tIME, bKGD, sBIT and two private chunks
    bool unfiltered = false; // every row stored with filter type 0
    bool exifTextProfile = false; // EXIF in ImageMagick's zTXt "Raw profile type exif"
    int width = 37;
    int height = 29;
};

// The text chunks, the metadata chunks and the layout of a PNG as libpng reads them.
struct PngFacts
{
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    QByteArray palette; // PLTE
    QByteArray transparency; // tRNS, as stored
    QList<QByteArray> texts; // keyword, compression, language, translated keyword, text
    QByteArray physical, gamma, chromaticities, srgb, iccName, iccProfile, background, significantBits;
    QByteArray exif;
    QByteArray xmp;
    QList<QByteArray> unknownChunks; // type and data
    bool hasTime = false;
    QByteArray time;
};

// The file, and the pixels it holds at eight bits (ARGB32) and at its own depth
// (RGBA64 or Grayscale16 for 16-bit files, else null).
struct PngFixture
{
    QByteArray file;
    QImage pixels;
    QImage deep;
};

PngFixture makePngFixture(const PngFixtureLayout &layout);

// The facts libpng reads from a PNG; throws std::runtime_error when it cannot.
PngFacts pngFactsOf(const QByteArray &file);

// The filter types of a non-interlaced PNG's rows, in order.
QByteArray pngRowFilterTypes(const QByteArray &file);

// EXIF as ImageMagick writes it into a PNG text chunk: "\nexif\n", the length of
// "Exif\0\0" and the block, right-aligned in 8 columns, then the bytes in lines of 72
// hex digits.
QByteArray imageMagickExifProfile(const QByteArray &exif);

// The EXIF block the fixtures carry: Orientation 6 and a camera make.
QByteArray fixtureExif();
// The XMP packet the fixtures carry.
QByteArray fixtureXmp();
