// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// WebP files written and read with libwebp itself, as cwebp and image editors make
// them: what the WebP variant table starts from and what it checks the saved file against.

struct WebPRecipe
{
    bool lossless = false;
    int quality = 75;
    int method = 4; // effort, 0 to 6
    int spatialNoiseShaping = 50; // how far libwebp's segments' quantisers spread
    bool alpha = false; // the picture's alpha written (else it is left out)
    int alphaCompression = 1; // 0: none, 1: lossless
    int alphaFiltering = 1; // 0: none, 1: fast, 2: best
    bool exact = false; // colours under transparent pixels kept
    QByteArray icc, exif, xmp;
};

QByteArray webpFile(const QImage &picture, const WebPRecipe &recipe);

// An animation of the given number of frames, each a different colour.
QByteArray animatedWebP(int frames);

// What the saved file says of itself.
struct WebPFacts
{
    bool lossless = false;
    bool alpha = false;
    int alphaHeader = -1; // the ALPH chunk's header byte, -1 without one
    QByteArray icc, exif, xmp;
};

WebPFacts webpFacts(const QByteArray &file);

// The stored pixels, with no orientation applied, as ARGB32.
QImage storedWebPPixels(const QByteArray &file);
