#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The filtered scanlines of a PNG (each row's filter type byte and its bytes, pass
// after pass for an interlaced picture) compressed as one standard zlib stream, the
// whole content of the file's IDAT chunks. level is zlib's, 0 to 9; filters says how
// the rows were filtered, which decides how zlib is best tuned for them.
// Throws std::bad_alloc, or EncodeFailure.
enum class PngRowFilters { Adaptive, None };
QByteArray deflateForPng(QByteArrayView filteredRows, int level, PngRowFilters filters);
