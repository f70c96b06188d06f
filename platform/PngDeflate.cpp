#include "PngDeflate.h"

#include "PictureCodec.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

// zlib counts in unsigned int; bigger pictures are fed and collected in pieces.
constexpr qsizetype MaxPiece = qsizetype(1) << 30;
constexpr int WindowBits = 15; // the 32 KiB window, the most PNG allows
constexpr int MemoryLevel = 9;

class Deflater
{
public:
    Deflater(int level, PngRowFilters filters)
    {
        // Adaptively filtered rows are mostly small differences, which the filtered
        // strategy codes better (a tenth smaller on grey photos); unfiltered rows of
        // drawings and palette indexes repeat, which the default strategy finds.
        const int strategy = filters == PngRowFilters::Adaptive ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        if (deflateInit2(&m_stream, level, Z_DEFLATED, WindowBits, MemoryLevel, strategy) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    QByteArray compress(QByteArrayView input)
    {
        QByteArray out;
        out.reserve(qsizetype(deflateBound(&m_stream, uLong(input.size()))));
        auto *next = reinterpret_cast<const Bytef *>(input.data());
        qsizetype left = input.size();
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (m_stream.avail_in == 0) {
                const qsizetype piece = std::min(left, MaxPiece);
                m_stream.next_in = const_cast<Bytef *>(next);
                m_stream.avail_in = uInt(piece);
                next += piece;
                left -= piece;
            }
            if (out.size() == out.capacity())
                out.reserve(out.size() + std::max<qsizetype>(out.size() / 2, 65536));
            const qsizetype before = out.size();
            const uInt room = uInt(std::min(out.capacity() - before, MaxPiece));
            out.resize(before + room);
            m_stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
            m_stream.avail_out = room;
            status = deflate(&m_stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.resize(before + room - m_stream.avail_out);
            if (status == Z_STREAM_ERROR)
                throw EncodeFailure(QStringLiteral("the picture could not be compressed"));
        }
        return out;
    }

private:
    z_stream m_stream{};
};

} // namespace

QByteArray deflateForPng(QByteArrayView filteredRows, int level, PngRowFilters filters)
{
    return Deflater(level, filters).compress(filteredRows);
}
