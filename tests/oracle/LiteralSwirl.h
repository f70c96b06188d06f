// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <functional>

// The swirl written out literally, slowly and with nothing shared with the program:
// every sample evaluates its four cosines and sines, reads and writes through
// QImage::pixel() and setPixel(), and keeps its flags in nested vectors.
QImage literalSwirl(const QImage &picture, double v);

// One sample of the literal walk: its ring's radius and turn, its angle, and its
// source and destination positions before rounding.
struct LiteralSample
{
    double r, rot, t;
    double xs, ys, xd, yd;
};
// Every sample of the literal walk of a width x height picture at value v, in walk order.
void forEachLiteralSample(int width, int height, double v, const std::function<void(const LiteralSample &)> &visit);

// The preview spiral written out literally: the set of black pixels on a w x h box.
QImage literalSpiral(int w, int h, double v);
