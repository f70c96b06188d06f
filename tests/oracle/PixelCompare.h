#pragma once

#include <QImage>

#include <gtest/gtest.h>

// Equal pixel for pixel; otherwise names the first differing pixel and both colours.
::testing::AssertionResult samePixels(const QImage &actual, const QImage &expected);

// A small picture in which nearly every pixel has its own colour, so that any pixel
// moved to the wrong place shows.
QImage distinctPicture(int width, int height, bool withAlpha = false);
