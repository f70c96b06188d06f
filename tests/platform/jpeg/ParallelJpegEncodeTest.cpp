// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelJpegEncode.h"
#include "JpegTestJobs.h"
#include "LibjpegOnOneThread.h"
#include "PictureCodec.h"
#include "RefusedThreads.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

::testing::AssertionResult sameBytes(const QByteArray &actual, const QByteArray &expected)
{
    const qsizetype common = std::min(actual.size(), expected.size());
    // The cast to quint8 matters where char is signed: a marker's 0xFF would otherwise print as
    // ffffffff.
    for (qsizetype i = 0; i < common; ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                << "first difference at byte " << i << " of " << expected.size() << ": got 0x" << std::hex
                << int(quint8(actual[i])) << ", expected 0x" << int(quint8(expected[i]));
    // Reached only when the shorter array is a prefix of the longer, so a mismatch here means
    // output cut short or running on.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

class ParallelJpegEncodeVariants : public ::testing::TestWithParam<JpegJobRow>
{ };

TEST_P(ParallelJpegEncodeVariants, WritesLibjpegsOwnBytesOnAnyNumberOfThreads)
{
    const QImage picture = jobPicture(GetParam());
    const JpegEncodeJob job = jobFor(GetParam(), picture);
    // The reference comes from the very same job, so its callbacks run for several encodes and
    // must not carry state from one to the next.
    const QByteArray expected = libjpegOnOneThread(job);
    // Sixteen threads exceed the MCU rows of many pictures in the table; the one-pixel picture has
    // a single row to share out.
    for (const unsigned threads : {1u, 2u, 5u, 16u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_TRUE(sameBytes(parallelJpegEncode(job, threads), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ParallelJpegEncodeVariants, ::testing::ValuesIn(jpegJobRows()),
                         [](const auto &info) { return std::string(info.param.name); });

class ParallelJpegEncodeRefusedThreads : public ::testing::TestWithParam<FewerThreads>
{ };

TEST_P(ParallelJpegEncodeRefusedThreads, WritesTheSameBytesWithTheThreadsItGets)
{
    const JpegJobRow row{"Photo", 640, 480, {}};
    const QImage picture = jobPicture(row);
    const JpegEncodeJob job = jobFor(row, picture);
    // Taken before thread starts are restricted, so the reference stays independent of the refusal
    // being tested.
    const QByteArray expected = libjpegOnOneThread(job);
    const ThreadsStartedBy refusing(startingOnly(GetParam()));
    // Eight threads are asked for, more than any row of this suite lets start, so the encoder has
    // to finish with fewer than it planned.
    EXPECT_TRUE(sameBytes(parallelJpegEncode(job, 8), expected));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ParallelJpegEncodeRefusedThreads,
                         ::testing::Values(FewerThreads{"NoneStarted", 0, Refusal::ThreadLimit},
                                           FewerThreads{"TwoThenLimit", 2, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenNoMemory", 1, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

// Jobs libjpeg refuses end in an encode failure, not in libjpeg ending the process.
struct RefusedJob
{
    const char *name;
    JpegJobRow row;
    // Applied to the finished job, so it can replace a callback that jobFor installed.
    void (*change)(JpegEncodeJob &);
};

// Lets GoogleTest name the job in a failure message.
std::ostream &operator<<(std::ostream &out, const RefusedJob &job)
{
    return out << job.name;
}

class ParallelJpegEncodeRefusals : public ::testing::TestWithParam<RefusedJob>
{ };

// The picture is valid in both cases; only the job breaks a libjpeg limit. The exception has to
// reach the caller even though four threads were asked for.
TEST_P(ParallelJpegEncodeRefusals, IsAnEncodeFailure)
{
    const QImage picture = jobPicture(GetParam().row);
    JpegEncodeJob job = jobFor(GetParam().row, picture);
    GetParam().change(job);
    EXPECT_THROW(parallelJpegEncode(job, 4), EncodeFailure);
}

// libjpeg allows sampling factors up to 4 and sides up to 65500, so 5 and 65501 are each the first
// value beyond the limit.
INSTANTIATE_TEST_SUITE_P(
    Jobs, ParallelJpegEncodeRefusals,
    ::testing::Values(RefusedJob{"SamplingOfFive",
                                 {"Photo", 64, 64, {}},
                                 [](JpegEncodeJob &job) {
                                     // Replaces the whole configure callback, so none of the row's
                                     // other settings are applied.
                                     job.configure
                                         = [](jpeg_compress_struct &cinfo) { cinfo.comp_info[0].h_samp_factor = 5; };
                                 }},
                      RefusedJob{"TallerThanJpegAllows", {"Column", 1, 65501, {}}, [](JpegEncodeJob &) {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
