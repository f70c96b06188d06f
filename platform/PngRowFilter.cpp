/*
 * Appends a filter type byte and the filtered bytes of one row to a growing buffer. In adaptive
 * mode all five filters are run over the row just to sum their costs, and the winner is then
 * computed again into the buffer. No state is kept between rows, so the caller passes the row
 * above each time, in its unfiltered form.
 */
#include "PngRowFilter.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

enum Filter : uchar { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

uchar paethPredictor(int left, int above, int aboveLeft)
{
    // With left 100, above 120 and aboveLeft 110 the estimate is 110: the distances are 10, 10 and
    // 0, so aboveLeft is chosen.
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left), toAbove = std::abs(estimate - above),
              toAboveLeft = std::abs(estimate - aboveLeft);
    // Ties go to left, then above. PNG fixes this order and decoders repeat it, so another order
    // would corrupt pixels.
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return uchar(left);
    return toAbove <= toAboveLeft ? uchar(above) : uchar(aboveLeft);
}

// The filtered byte at i; previous may be null (a row of zeros above).
uchar filtered(Filter filter, const uchar *row, const uchar *previous, qsizetype i, int bytesPerPixel)
{
    const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
    const int above = previous ? previous[i] : 0;
    const int aboveLeft = previous && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
    switch (filter) {
    case None:
        return row[i];
    case Sub:
        // The difference wraps modulo 256, and the decoder's addition wraps back: 3 - 5 is stored
        // as 254.
        return uchar(row[i] - left);
    case Up:
        return uchar(row[i] - above);
    case Average:
        return uchar(row[i] - (left + above) / 2);
    case Paeth:
        break;
    }
    return uchar(row[i] - paethPredictor(left, above, aboveLeft));
}

long long costOf(Filter filter, const uchar *row, const uchar *previous, qsizetype length, int bytesPerPixel)
{
    long long sum = 0;
    // Read as signed, 254 costs 2 rather than 254.
    for (qsizetype i = 0; i < length; ++i)
        sum += std::abs(int(static_cast<signed char>(filtered(filter, row, previous, i, bytesPerPixel))));
    return sum;
}

Filter cheapestFilter(const uchar *row, const uchar *previous, qsizetype length, int bytesPerPixel)
{
    Filter best = None;
    long long bestCost = costOf(None, row, previous, length, bytesPerPixel);
    for (const Filter filter : {Sub, Up, Average, Paeth}) {
        const long long cost = costOf(filter, row, previous, length, bytesPerPixel);
        // On a tie the earlier filter stays, so an all-zero row keeps None.
        if (cost < bestCost) {
            bestCost = cost;
            best = filter;
        }
    }
    return best;
}

} // namespace

void appendFilteredRow(QByteArray &out, const uchar *row, const uchar *previous, qsizetype length, int bytesPerPixel,
                       bool adaptive)
{
    const Filter filter = adaptive ? cheapestFilter(row, previous, length, bytesPerPixel) : None;
    const qsizetype start = out.size();
    // Resizing may move the buffer, so the write pointer is taken afterwards.
    out.resize(start + 1 + length);
    uchar *to = reinterpret_cast<uchar *>(out.data()) + start;
    *to++ = filter;
    if (filter == None) {
        std::memcpy(to, row, size_t(length));
        return;
    }
    for (qsizetype i = 0; i < length; ++i)
        to[i] = filtered(filter, row, previous, i, bytesPerPixel);
}
