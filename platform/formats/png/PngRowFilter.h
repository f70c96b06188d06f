// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <array>
#include <vector>

// Turns scanlines into what PNG stores: a filter type byte, then the row filtered by
// that type against the row above (a row of zeros above the first row of a pass).
// Adaptive: the filter whose output has the smallest sum of absolute differences
// (its bytes read as signed) wins; otherwise every row is stored unfiltered.
class PngRowFilter
{
public:
    // length: the bytes of a row; bytesPerPixel: the distance to the byte a filter
    // compares with, at least 1.
    PngRowFilter(qsizetype length, int bytesPerPixel, bool adaptive);

    void append(QByteArray &out, const uchar *row, const uchar *above);

private:
    qsizetype m_length;
    int m_bytesPerPixel;
    bool m_adaptive;
    std::array<std::vector<uchar>, 5> m_candidates;
};
