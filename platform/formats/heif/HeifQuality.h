// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifVariant.h"

// Keeps a middle part of the picture as it was read (the whole of a small picture) in
// the variant, for estimatedQuality.
void takeQualitySample(const QImage &image, const QImage &deep, HeifVariant &variant);

// The encoder quality at which the sample's coded data comes closest to its share of
// the size the file's own had: HEVC and AV1 keep no quality setting in the file, so it is
// found by encoding.
int estimatedQuality(const HeifVariant &variant);
