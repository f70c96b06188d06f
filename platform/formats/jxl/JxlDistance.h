// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JxlVariant.h"

#include <QImage>

// The distance at which libjxl writes the picture in about the bytes its file's own
// codestream took: the file's quality, as near as its size tells it. A large picture
// is measured on tiles spread over it, so the search costs a fraction of one encode.
float estimatedDistance(const QImage &image, const QImage &deep, const JxlVariant &variant, qint64 codestreamBytes);
