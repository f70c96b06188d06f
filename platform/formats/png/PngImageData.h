#pragma once

#include "PngSampleRows.h"
#include "PngVariant.h"

#include <QByteArray>

// The result's pixel data as the file stores it: the rows of every pass packed,
// filtered and compressed, in IDAT chunks.
QByteArray pngImageDataChunks(const PngSampleRows &samples, const PngVariant &variant);
