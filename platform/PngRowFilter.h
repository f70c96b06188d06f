#pragma once

#include <QByteArray>

// Appends one scanline as PNG stores it: a filter type byte, then the row filtered by
// that type against the row above (previous is null for the first row of a pass).
// bytesPerPixel is the distance to the byte a filter compares with, at least 1.
// Adaptive: the filter whose output has the smallest sum of absolute differences
// (the bytes read as signed) wins; otherwise the row is stored unfiltered.
void appendFilteredRow(QByteArray &out, const uchar *row, const uchar *previous, qsizetype length, int bytesPerPixel,
                       bool adaptive);
