// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

// JPEG XL files written and read with libjxl itself, as cjxl, cameras and editors make
// them: what the JPEG XL variant table starts from and what it checks the saved file against.

struct JxlRecipe
{
    bool lossless = true;
    float distance = 1; // for lossy files
    int bits = 8; // per colour sample; alpha has as many
    bool grey = false;
    bool alpha = false;
    int orientation = 1; // the codestream's, 1 to 8
    QByteArray icc; // empty: sRGB, described by the codestream's own fields
    QByteArray exif, xmp;
    bool brotliBoxes = false; // EXIF and XMP in "brob" boxes
};

// The picture (ARGB32, or RGBA64 for more than eight bits) as a file of the recipe.
QByteArray jxlFile(const QImage &picture, const JxlRecipe &recipe);

// A JPEG recompressed losslessly, with what rebuilds it.
QByteArray jxlFromJpeg(const QByteArray &jpeg);

// An animation of the given number of frames, each a different colour.
QByteArray animatedJxl(int frames);

// What the saved file says of itself.
struct JxlFacts
{
    int bits = 0, alphaBits = 0, colourChannels = 0;
    bool usesOriginalProfile = false; // as lossless files must
    int orientation = 0;
    bool animation = false;
    bool jpegReconstruction = false;
    QByteArray colour; // the ICC profile the file has or libjxl makes from its fields
    bool colourAsIcc = false; // an ICC profile rather than the codestream's own fields
    QByteArray exif, xmp; // EXIF without the box's offset field; both unpacked
    bool exifCompressed = false, xmpCompressed = false;
};

JxlFacts jxlFacts(const QByteArray &file);

// The pixels at sixteen bits a channel (RGBA64), upright.
QImage deepJxlPixels(const QByteArray &file);

// The stored pixels, the codestream's orientation not applied, as ARGB32.
QImage storedJxlPixels(const QByteArray &file);
