// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngFilterScan.h"

#include "PngPasses.h"

#include <zlib.h>

#include <vector>

namespace {

// Walks the rows in the order of pngPasses and pulls each from an Inflater, which presents the
// payloads of the IDAT chunks as a single zlib stream. Each read goes on where the last one ended,
// so rows have to be asked for in file order and at their exact size. The pixel bytes are inflated
// only to reach the next row's filter byte.
class Inflater
{
public:
    explicit Inflater(const QList<PngChunkView> &chunks)
        : m_chunks(chunks)
    {
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Fills out with the stream's next bytes; false when the stream cannot give them.
    bool read(uchar *out, qsizetype count)
    {
        m_stream.next_out = out;
        m_stream.avail_out = uInt(count);
        while (m_ready && m_stream.avail_out > 0) {
            if (m_stream.avail_in == 0 && !nextData())
                return false;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            // The stream may end only together with a full buffer: one that ends inside a row
            // gives false.
            if (status != Z_OK && !(status == Z_STREAM_END && m_stream.avail_out == 0))
                return false;
        }
        return m_ready;
    }

private:
    bool nextData()
    {
        while (m_next < m_chunks.size()) {
            const PngChunkView &chunk = m_chunks[m_next++];
            if (chunk.is("IDAT") && !chunk.data.isEmpty()) {
                m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.data.data()));
                m_stream.avail_in = uInt(chunk.data.size());
                return true;
            }
        }
        return false;
    }

    const QList<PngChunkView> &m_chunks;
    qsizetype m_next = 0;
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

bool isStoredUnfiltered(const QList<PngChunkView> &chunks, int width, int height, int bitsPerPixel, bool interlaced)
{
    Inflater stream(chunks);
    for (const PngPass &pass : pngPasses(interlaced)) {
        // Rounded up to whole bytes: 5 pixels of 1 bit take (5 + 7) / 8 = 1 byte, and the filter
        // byte comes on top.
        const qsizetype rowBytes = (qsizetype(pass.width(width)) * bitsPerPixel + 7) / 8;
        std::vector<uchar> row(size_t(1 + rowBytes));
        for (int y = 0; y < pass.height(width, height); ++y)
            if (!stream.read(row.data(), 1 + rowBytes) || row[0] != 0)
                return false;
    }
    return true;
}
