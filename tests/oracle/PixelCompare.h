// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <gtest/gtest.h>

// Equal pixel for pixel, each channel within tolerance (for pictures a lossy format
// wrote); otherwise names the first differing pixel and both colours.
::testing::AssertionResult samePixels(const QImage &actual, const QImage &expected, int tolerance = 0);

// A small picture in which nearly every pixel has its own colour, so that any pixel
// moved to the wrong place shows.
QImage distinctPicture(int width, int height, bool withAlpha = false);
