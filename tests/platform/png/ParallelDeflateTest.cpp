// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelDeflate.h"
#include "RefusedThreads.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Rows that compress like a photo's filtered rows: mostly small differences, some
// structure repeating from row to row, a little noise.
QByteArray photoLikeBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is fixed, so a given size yields the same bytes on every run and the sizes compared
    // below are repeatable. It must not be zero: the three shifts and xors that follow would then
    // keep it at zero forever.
    std::uint32_t grain = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        grain ^= grain << 13;
        grain ^= grain >> 17;
        grain ^= grain << 5;
        // The wave starts again every 12000 bytes, so byte 12000 has the same wave as byte 0. That
        // distance lies within deflate's 32 KiB window, which lets the compressor find the
        // repeats.
        const double wave = 20 * std::sin(double(i % 12000) / 300.0);
        // The noise runs from -3 to 3 and the wave from -20 to 20, so the sum stays within -23 to
        // 23 and fits a char whether or not it is signed.
        bytes[i] = char(int(wave) + int(grain % 7) - 3);
    }
    return bytes;
}

QByteArray inflated(const QByteArray &stream, qsizetype expectedSize)
{
    // At least one byte is kept, so an empty input still has a buffer to inflate into.
    QByteArray out(std::max<qsizetype>(expectedSize, 1), Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    // size goes in as the room available and comes back as the bytes written. A stream that
    // inflates to more than fits fails here too, and the text returned instead makes the caller's
    // comparison fail.
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(stream.data()),
                   uLong(stream.size()))
        != Z_OK)
        return QByteArray("not a valid zlib stream");
    // A stream that inflates to too little is cut to its real length, so it cannot match by way of
    // uninitialized bytes.
    out.truncate(qsizetype(size));
    return out;
}

struct DeflateCase
{
    const char *name;
    qsizetype size;
};

class ParallelDeflateSizes : public ::testing::TestWithParam<DeflateCase>
{ };

TEST_P(ParallelDeflateSizes, InflatesToTheInputAtEveryLevel)
{
    const QByteArray input = photoLikeBytes(GetParam().size);
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Four threads are asked for even when the input is empty or a single byte.
        const QByteArray stream = parallelDeflate(input, level, Z_DEFAULT_STRATEGY, 4);
        ASSERT_EQ(inflated(stream, input.size()), input);
    }
}

// The sizes sit on either side of a multiple of DeflateChunkBytes, where a last piece is full,
// missing or tiny: one byte over, 1000 over, or 77 over after five whole chunks.
INSTANTIATE_TEST_SUITE_P(AroundChunkBoundaries, ParallelDeflateSizes,
                         ::testing::Values(DeflateCase{"Empty", 0}, DeflateCase{"OneByte", 1},
                                           DeflateCase{"ChunkLessOne", DeflateChunkBytes - 1},
                                           DeflateCase{"OneChunk", DeflateChunkBytes},
                                           DeflateCase{"ChunkAndOne", DeflateChunkBytes + 1},
                                           DeflateCase{"DictionaryShortOfAChunk", DeflateChunkBytes + 1000},
                                           DeflateCase{"SeveralChunksAndABit", 5 * DeflateChunkBytes + 77}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParallelDeflate, WithinOnePercentOfOneStreamOnAPhoto)
{
    const QByteArray input = photoLikeBytes(12'000'000);
    for (const int level : {1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        // compressBound gives the worst case, so compress2 cannot run out of room. It then
        // overwrites single with the real size, the only result used here.
        uLongf single = compressBound(uLong(input.size()));
        QByteArray buffer(qsizetype(single), Qt::Uninitialized);
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(buffer.data()), &single,
                            reinterpret_cast<const Bytef *>(input.data()), uLong(input.size()), level),
                  Z_OK);
        const QByteArray parallel = parallelDeflate(input, level);
        // If the single stream takes 1,000,000 bytes, the parallel one may take up to 1,010,000.
        EXPECT_LE(double(parallel.size()), double(single) * 1.01) << parallel.size() << " against " << single;
        EXPECT_EQ(inflated(parallel, input.size()), input);
    }
}

TEST(ParallelDeflate, TheSameStreamWhateverTheThreads)
{
    const QByteArray input = photoLikeBytes(3 * DeflateChunkBytes + 5);
    // The single-threaded stream is the reference; the bytes themselves must match, not just what
    // they inflate to.
    const QByteArray oneThread = parallelDeflate(input, 6, Z_FILTERED, 1);
    EXPECT_EQ(parallelDeflate(input, 6, Z_FILTERED, 8), oneThread);
}

class ParallelDeflateRefused : public ::testing::TestWithParam<FewerThreads>
{ };

TEST_P(ParallelDeflateRefused, GoesOnWithTheThreadsItHas)
{
    const QByteArray input = photoLikeBytes(6 * DeflateChunkBytes);
    // The reference is made before the refusals are set up, so they cannot affect it.
    const QByteArray expected = parallelDeflate(input, 6, Z_FILTERED, 1);
    const ThreadsStartedBy refusing(startingOnly(GetParam()));
    EXPECT_EQ(parallelDeflate(input, 6, Z_FILTERED, 8), expected);
}

INSTANTIATE_TEST_SUITE_P(Refusals, ParallelDeflateRefused,
                         ::testing::Values(FewerThreads{"NoThreadAtAll", 0, Refusal::ThreadLimit},
                                           FewerThreads{"TwoThenTheLimit", 2, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenOutOfMemory", 1, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
