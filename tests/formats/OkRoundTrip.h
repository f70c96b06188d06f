#pragma once

#include <QByteArray>
#include <QImage>

// What OK writes for a file at a twist value, without a dialog: the bytes decoded as
// the program decodes them, swirled (the deep pixels and auxiliary pictures too), and
// encoded for saving.
QByteArray savedAfterOk(const QByteArray &file, double value);

// The picture a file holds, as the program reads it (eight bits a channel).
QImage decodedPixels(const QByteArray &file);

// Peak signal-to-noise ratio of two pictures of one size, over the colour channels at
// eight bits; infinity when they are equal.
double psnr(const QImage &a, const QImage &b);
