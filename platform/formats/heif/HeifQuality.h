#pragma once

#include "HeifWriter.h"

// The encoder quality at which the picture's coded data comes closest to the size the
// file's own had: HEVC and AV1 keep no quality setting in the file, so it is found by
// encoding, on a middle part of the picture when the picture is large.
int estimatedQuality(const QImage &image, const QImage &deep, const HeifVariant &variant);
