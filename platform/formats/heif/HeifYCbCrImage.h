// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifHandles.h"
#include "HeifVariant.h"

class WrittenDeepPixels;

// Whether a picture of the variant is handed to libheif as YCbCr planes made here: a
// picture in colour, in a matrix of fixed luma weights that the file names. Given RGB,
// libheif makes the planes itself, on one thread, and holds both copies through the
// whole encode: a third of the memory a 12 MP HEIC's save takes beside the encoder.
bool writtenAsYCbCr(const HeifVariant &variant);

// The pixels as YCbCr planes in the file's matrix and range, at the variant's depth and
// sampling (each chroma sample from the mean of the pixels it covers), with an alpha
// plane when the variant has alpha; on every core for a large picture.
HeifImage yCbCrImageOf(const WrittenDeepPixels &pixels, const HeifVariant &variant);
