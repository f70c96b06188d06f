// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

// What OK writes for a file at a twist value, without a dialog: the bytes decoded as
// the program decodes them, swirled (the deep pixels and auxiliary pictures too), and
// encoded for saving.
QByteArray savedAfterOk(const QByteArray &file, double value);

// The picture a file holds, as the program reads it (eight bits a channel).
QImage decodedPixels(const QByteArray &file);

// Peak signal-to-noise ratio of two pictures of one size, over the colour channels at
// eight bits; infinity when they are equal.
double psnr(const QImage &a, const QImage &b);

// Within a lossy format's loss of the expected pixels (a PSNR of at least leastPsnr);
// otherwise the shortfall, and the first pixel further than a tenth of the range from
// its expected colour, with both colours.
::testing::AssertionResult withinLoss(const QImage &actual, const QImage &expected, double leastPsnr);
