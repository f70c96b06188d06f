// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JxlVariant.h"

#include <QImage>

// Keeps in the variant what the distance is measured on: a large picture as tiles
// spread over it, so that the search costs a fraction of one encode, with its share of
// the bytes the file's own codestream took.
void keepMeasuredSample(JxlVariant &variant, const QImage &image, const QImage &deep, qint64 codestreamBytes);

// The distance at which libjxl writes that sample in about its share of the bytes: the
// file's quality, as near as its size tells it. Run at the save, never at the open.
float estimatedDistance(const JxlVariant &variant);
