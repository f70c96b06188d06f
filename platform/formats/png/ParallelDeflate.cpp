// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

// Compresses a buffer into one zlib stream by deflating slices of it on several threads.
// parallelDeflate fills a vector of Chunk whose views point into the caller's input, and workers
// draw indexes from a shared atomic counter, so no two threads write the same Chunk. Once the
// ThreadGroup's scope has closed, the outputs are joined in input order between the header and the
// check value. Running out of memory in a worker is kept as a flag and thrown by the calling
// thread.
constexpr qsizetype DictionaryBytes = 32 * 1024;
constexpr int MemoryLevel = 9;

struct Chunk
{
    QByteArrayView input;
    QByteArrayView dictionary;
    bool last = false;
    QByteArray output;
    uLong adler = 0;
    bool outOfMemory = false;
};

// One chunk as raw deflate data, without the stream's header or check value.
void deflateChunk(Chunk &chunk, int level, int strategy)
{
    z_stream stream{};
    // Negative window bits make zlib write raw deflate data, which can be joined behind a single
    // header.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, MemoryLevel, strategy) != Z_OK) {
        chunk.outOfMemory = true;
        return;
    }
    if (!chunk.dictionary.isEmpty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(chunk.dictionary.data()),
                             uInt(chunk.dictionary.size()));
    try {
        // Room for the worst case and the flush's few bytes: one call does the chunk.
        chunk.output.resize(qsizetype(deflateBound(&stream, uLong(chunk.input.size()))) + 16);
    } catch (const std::bad_alloc &) {
        deflateEnd(&stream);
        chunk.outOfMemory = true;
        return;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.input.data()));
    stream.avail_in = uInt(chunk.input.size());
    stream.next_out = reinterpret_cast<Bytef *>(chunk.output.data());
    stream.avail_out = uInt(chunk.output.size());
    // A sync flush ends on a whole byte without marking a final block, so the next chunk can
    // follow; only the last chunk may finish the stream.
    deflate(&stream, chunk.last ? Z_FINISH : Z_SYNC_FLUSH);
    chunk.output.truncate(qsizetype(stream.total_out));
    // The worst case is reserved for every chunk at once: keep only what it took.
    chunk.output.squeeze();
    deflateEnd(&stream);
    chunk.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.input.data()),
                          uInt(chunk.input.size()));
}

// The two-byte zlib header: deflate with a 32 KiB window, the level's class, and the
// check bits that make the pair a multiple of 31.
QByteArray zlibHeader(int level)
{
    const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    // At level 6, flg is 128 and 0x7880 leaves 3 over 31, so 28 is added: 0x78 0x9C. At most 31 is
    // added, which stays in the low five bits.
    flg += 31 - (cmf * 256 + flg) % 31;
    QByteArray header;
    header += char(cmf);
    header += char(flg);
    return header;
}

} // namespace

QByteArray parallelDeflate(QByteArrayView input, int level, int strategy, unsigned threads)
{
    // The default is -1 and must be replaced before clamping, which would make it 0, no
    // compression.
    level = level == Z_DEFAULT_COMPRESSION ? 6 : std::clamp(level, 0, 9);
    // Rounded up: 600 KiB gives three chunks. Empty input still gets one, which writes the final
    // block.
    const qsizetype count = std::max<qsizetype>(1, (input.size() + DeflateChunkBytes - 1) / DeflateChunkBytes);
    std::vector<Chunk> chunks(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype start = i * DeflateChunkBytes;
        chunks[i].input = input.sliced(start, std::min(DeflateChunkBytes, input.size() - start));
        const qsizetype dictionaryStart = std::max<qsizetype>(0, start - DictionaryBytes);
        chunks[i].dictionary = input.sliced(dictionaryStart, start - dictionaryStart);
        chunks[i].last = i == count - 1;
    }

    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < count;)
            deflateChunk(chunks[i], level, strategy);
    };
    {
        ThreadGroup helpers;
        // The calling thread works too: three chunks and eight threads need two helpers.
        const qsizetype helperCount = std::min<qsizetype>(count - 1, qsizetype(std::max(threads, 1u)) - 1);
        for (qsizetype i = 0; i < helperCount && helpers.start(work); ++i) { }
        work();
    }

    uLong adler = adler32(0, nullptr, 0);
    qsizetype size = 2 + 4;
    for (const Chunk &chunk : chunks) {
        if (chunk.outOfMemory)
            throw std::bad_alloc();
        adler = adler32_combine(adler, chunk.adler, z_off_t(chunk.input.size()));
        size += chunk.output.size();
    }
    QByteArray stream = zlibHeader(level);
    stream.reserve(size);
    for (Chunk &chunk : chunks) {
        stream += chunk.output;
        // Freed once copied, so the compressed data is not held twice to the end.
        chunk.output = QByteArray();
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((adler >> shift) & 0xFF);
    return stream;
}
