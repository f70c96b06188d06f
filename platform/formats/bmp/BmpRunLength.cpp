// SPDX-License-Identifier: GPL-3.0-or-later
#include "BmpRunLength.h"

#include "PictureCodec.h"

#include <algorithm>
#include <vector>

namespace {

// Converts between run-length coded bitmap data and pixels, in both directions. paintRunLength
// walks the codes from a byte offset, keeping a cursor that runs, literals, row ends and jumps
// move, and paints palette colours straight into the image. encodeRunLength first finds where the
// visible pixels of the rows end, then hands the rows in file order to a RowEncoder, which appends
// to one shared output buffer. Both sides work in file rows and turn them into image rows only
// when they touch pixels, so row order matters nowhere else.
constexpr quint8 Escape = 0, EndOfLine = 0, EndOfBitmap = 1, Jump = 2;

// At 4 bits the high half comes first: byte 0xA3 gives 10 at even positions and 3 at odd ones,
// which is how one run byte yields two alternating indices.
int nibbleOrByte(quint8 byte, int position, bool nibbles)
{
    if (!nibbles)
        return byte;
    return position % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

} // namespace

qint64 paintRunLength(const QByteArray &file, qint64 start, int bitsPerPixel, const QList<QRgb> &palette, bool topDown,
                      QImage &image)
{
    const bool nibbles = bitsPerPixel == 4;
    const qint64 width = image.width(), rows = image.height();
    // Compares against what is left rather than adding at and count, so a large start cannot
    // overflow the sum.
    const auto has = [&file](qint64 at, qint64 count) { return at >= 0 && count <= file.size() - at; };
    const auto byteAt = [&file](qint64 at) { return quint8(file[at]); };
    // Positions run on past the picture in a hostile file (jumps add up); only what lies
    // inside it is painted, and the loops never walk the rest pixel by pixel.
    qint64 x = 0, y = 0, at = start;
    const auto paint = [&](int count, auto indexOf) {
        if (y < rows && x < width) {
            QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(int(topDown ? y : rows - 1 - y)));
            const int inside = int(std::min<qint64>(count, width - x));
            for (int i = 0; i < inside; ++i)
                row[x + i] = palette[indexOf(i)];
        }
        // Moves by the full count even when pixels were clipped, so later codes keep their place
        // relative to the data.
        x += count;
    };
    while (true) {
        if (!has(at, 2))
            throw DecodeFailure(DecodeProblem::Damaged);
        const quint8 count = byteAt(at), code = byteAt(at + 1);
        at += 2;
        if (count != Escape) {
            paint(count, [&](int i) { return nibbleOrByte(code, i, nibbles); });
        } else if (code == EndOfLine) {
            x = 0;
            ++y;
        } else if (code == EndOfBitmap) {
            return at;
        } else if (code == Jump) {
            if (!has(at, 2))
                throw DecodeFailure(DecodeProblem::Damaged);
            x += byteAt(at);
            y += byteAt(at + 1);
            at += 2;
        } else {
            // Five pixels at 4 bits take (5 + 1) / 2 = 3 bytes, and the padding makes the step 4.
            const qint64 bytes = nibbles ? (code + 1) / 2 : code;
            if (!has(at, bytes + (bytes & 1)))
                throw DecodeFailure(DecodeProblem::Damaged);
            paint(code, [&](int i) { return nibbleOrByte(byteAt(at + (nibbles ? i / 2 : i)), i, nibbles); });
            at += bytes + (bytes & 1); // literal stretches end on a 16-bit boundary
        }
    }
}

namespace {

class RowEncoder
{
public:
    RowEncoder(QByteArray &out, const uchar *indices, const QRgb *working, bool nibbles)
        : m_out(out)
        , m_indices(indices)
        , m_working(working)
        , m_nibbles(nibbles)
    { }

    // Encodes pixels [0, end) of the row; end is one past its last pixel that is not left out.
    void encode(int end)
    {
        int x = 0;
        while (x < end) {
            if (leftOut(x)) {
                int skipped = 1;
                // Needs no bound: the pixel at end - 1 is not left out, so the scan stops before
                // end.
                while (leftOut(x + skipped))
                    ++skipped;
                // A jump holds at most 255 columns, so 600 skipped pixels become jumps of 255, 255
                // and 90.
                for (int rest = skipped; rest > 0; rest -= 255)
                    append({Escape, Jump, quint8(std::min(rest, 255)), 0});
                x += skipped;
                continue;
            }
            const int run = runAt(x, end);
            if (run >= worthARun()) {
                append({quint8(run), runByte(x, run)});
                x += run;
                continue;
            }
            int literal = 1;
            // The stretch stops where a worthwhile run or a gap starts, leaving that pixel to the
            // next turn of the outer loop.
            while (x + literal < end && literal < 255 && !leftOut(x + literal) && runAt(x + literal, end) < worthARun())
                ++literal;
            // After an escape, the values 0, 1 and 2 mean end of line, end of bitmap and jump, so
            // a literal count must be at least 3.
            if (literal >= 3) {
                appendLiteral(x, literal);
            } else if (m_nibbles) { // one or two pixels are a run of their own
                append({quint8(literal), runByte(x, literal)});
            } else {
                for (int i = 0; i < literal; ++i)
                    append({1, m_indices[x + i]});
            }
            x += literal;
        }
    }

private:
    bool leftOut(int x) const { return qAlpha(m_working[x]) == 0; }

    // At 4 bits a run repeats two indices in turn, so a run of one index is only its
    // simplest case; literal stretches cost half a byte a pixel, so a run must be longer.
    int worthARun() const { return m_nibbles ? 4 : 2; }

    int runAt(int x, int end) const
    {
        const int period = m_nibbles ? 2 : 1;
        int run = 1;
        // Compares with the first one or two pixels of the run: at 4 bits, indices 1 2 1 2 3 give
        // a run of 4.
        while (x + run < end && run < 255 && !leftOut(x + run) && m_indices[x + run] == m_indices[x + run % period])
            ++run;
        return run;
    }

    quint8 runByte(int x, int run) const
    {
        if (!m_nibbles)
            return m_indices[x];
        // A run of one may be the last pixel of the row, so its neighbour is not read.
        return quint8(m_indices[x] << 4 | (run > 1 ? m_indices[x + 1] : 0));
    }

    void appendLiteral(int x, int count)
    {
        append({Escape, quint8(count)});
        QByteArray bytes;
        if (m_nibbles) {
            for (int i = 0; i < count; i += 2)
                bytes.append(char(m_indices[x + i] << 4 | (i + 1 < count ? m_indices[x + i + 1] : 0)));
        } else {
            bytes.append(reinterpret_cast<const char *>(m_indices + x), count);
        }
        if (bytes.size() % 2)
            bytes.append('\0');
        m_out.append(bytes);
    }

    void append(std::initializer_list<quint8> bytes)
    {
        for (const quint8 byte : bytes)
            m_out.append(char(byte));
    }

    QByteArray &m_out;
    const uchar *m_indices;
    const QRgb *m_working;
    bool m_nibbles;
};

} // namespace

QByteArray encodeRunLength(const QImage &indices, const QImage &working, int bitsPerPixel, bool topDown)
{
    const int width = indices.width(), rows = indices.height();
    const auto imageRow = [&](int fileRow) { return topDown ? fileRow : rows - 1 - fileRow; };
    // One past the last pixel of each file row that the data holds.
    std::vector<int> rowEnd(size_t(rows), 0);
    // Stays -1 when no pixel is visible; the output is then just the end-of-bitmap code.
    int lastRow = -1;
    for (int row = 0; row < rows; ++row) {
        const QRgb *pixels = reinterpret_cast<const QRgb *>(working.constScanLine(imageRow(row)));
        for (int x = width; x > 0; --x)
            if (qAlpha(pixels[x - 1]) != 0) {
                rowEnd[size_t(row)] = x;
                lastRow = row;
                break;
            }
    }
    QByteArray out;
    for (int row = 0; row <= lastRow; ++row) {
        RowEncoder(out, indices.constScanLine(imageRow(row)),
                   reinterpret_cast<const QRgb *>(working.constScanLine(imageRow(row))), bitsPerPixel == 4)
            .encode(rowEnd[size_t(row)]);
        // An empty row between visible ones still needs its end-of-line code to move the reader
        // on; the last row is closed by the end-of-bitmap code instead.
        if (row < lastRow)
            out.append(char(Escape)).append(char(EndOfLine));
    }
    out.append(char(Escape)).append(char(EndOfBitmap));
    return out;
}
