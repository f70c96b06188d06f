// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngRowFilter.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns packed rows into PNG scanlines, a filter type byte and then the row's bytes, plain or as
// differences from a prediction. PngRowFilter::append either copies the row or runs filterRow for
// the five types into the candidate buffers and keeps the cheapest. The row above must be passed
// unfiltered, since a decoder predicts from restored bytes. A Filter value is both the byte
// written and the index into m_candidates.
enum Filter : uchar { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

uchar paethPredictor(int left, int above, int aboveLeft)
{
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left), toAbove = std::abs(estimate - above),
              toAboveLeft = std::abs(estimate - aboveLeft);
    // Ties go to left, then above, then aboveLeft, the order decoders use. With left 10, above 20
    // and aboveLeft 12 the estimate is 18, the distances are 8, 2 and 6, and above is chosen.
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return uchar(left);
    return toAbove <= toAboveLeft ? uchar(above) : uchar(aboveLeft);
}

// One loop per filter, so that each is a plain loop the compiler can vectorise. The
// first pixel's bytes have nothing to their left, which counts as zero.
void filterRow(Filter filter, const uchar *row, const uchar *above, qsizetype n, qsizetype bpp, uchar *out)
{
    const qsizetype first = std::min(bpp, n);
    switch (filter) {
    case None:
        std::memcpy(out, row, size_t(n));
        return;
    case Sub:
        std::memcpy(out, row, size_t(first));
        for (qsizetype i = first; i < n; ++i)
            out[i] = uchar(row[i] - row[i - bpp]);
        return;
    case Up:
        for (qsizetype i = 0; i < n; ++i)
            out[i] = uchar(row[i] - above[i]);
        return;
    case Average:
        for (qsizetype i = 0; i < first; ++i)
            out[i] = uchar(row[i] - (above[i] >> 1));
        for (qsizetype i = first; i < n; ++i)
            out[i] = uchar(row[i] - ((row[i - bpp] + above[i]) >> 1));
        return;
    case Paeth:
        for (qsizetype i = 0; i < first; ++i)
            out[i] = uchar(row[i] - above[i]);
        for (qsizetype i = first; i < n; ++i)
            out[i] = uchar(row[i] - paethPredictor(row[i - bpp], above[i], above[i - bpp]));
        return;
    }
}

long long sumOfAbsoluteDifferences(const uchar *bytes, qsizetype n)
{
    long long sum = 0;
    // Bytes count as signed, since differences wrap: 255 is a step of -1 and costs 1.
    for (qsizetype i = 0; i < n; ++i)
        sum += std::abs(int(static_cast<signed char>(bytes[i])));
    return sum;
}

} // namespace

PngRowFilter::PngRowFilter(qsizetype length, int bytesPerPixel, bool adaptive)
    : m_length(length)
    , m_bytesPerPixel(bytesPerPixel)
    , m_adaptive(adaptive)
{
    if (adaptive)
        for (std::vector<uchar> &candidate : m_candidates)
            candidate.resize(size_t(length));
}

void PngRowFilter::append(QByteArray &out, const uchar *row, const uchar *above)
{
    const qsizetype start = out.size();
    // Resized before the pointer is taken, because growing may move the buffer.
    out.resize(start + 1 + m_length);
    uchar *to = reinterpret_cast<uchar *>(out.data()) + start;
    if (!m_adaptive) {
        *to = None;
        std::memcpy(to + 1, row, size_t(m_length));
        return;
    }
    Filter best = None;
    long long bestCost = -1;
    for (const Filter filter : {None, Sub, Up, Average, Paeth}) {
        uchar *candidate = m_candidates[filter].data();
        filterRow(filter, row, above, m_length, m_bytesPerPixel, candidate);
        const long long cost = sumOfAbsoluteDifferences(candidate, m_length);
        // The strict comparison keeps the lower filter type when costs are equal; -1 marks that
        // nothing has been measured yet.
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = filter;
        }
    }
    *to = best;
    std::memcpy(to + 1, m_candidates[best].data(), size_t(m_length));
}
