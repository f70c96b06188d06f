/*
 * Holds parallelJpegEncode to the bytes that libjpeg writes on one thread. A row names a picture
 * size and settings, RowsOf makes the picture, jobFor turns both into a JpegEncodeJob, and the two
 * encoders are given that same job. The job's rows point into the picture, so the RowsOf must
 * outlive it. Further tests let only some of the threads start, or give settings that libjpeg
 * refuses.
 */
#include "LibjpegOnOneThread.h"
#include "ParallelJpegEncode.h"
#include "PhotoLikePicture.h"
#include "PictureCodec.h"
#include "RefusedThreads.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// How a row's file is written; everything else is jpeg_set_defaults'.
struct JpegSettings
{
    J_COLOR_SPACE colourSpace = JCS_YCbCr;
    // These factors set the size of an MCU: 2 x 2 makes it 16 x 16 pixels, 1 x 1 makes it 8 x 8.
    int lumaHorizontal = 2, lumaVertical = 2; // the others 1 x 1
    int quality = 92;
    // libjpeg then builds the Huffman tables from statistics of the whole picture, so no part can
    // be coded for good before the rest has been counted.
    bool optimise = true;
    bool progressive = false;
    bool arithmetic = false;
    unsigned int restartInterval = 0; // in MCUs
    // Above 0, libjpeg works the interval out from the width and ignores restartInterval's value:
    // at 301 pixels and 2 x 2 luma a row has 19 MCUs, so the interval is 19.
    int restartInRows = 0;
    // Above 0, libjpeg blends each pixel with its neighbours, those in the rows above and below
    // included, so rows on both sides of a cut affect each other.
    int smoothing = 0;
    J_DCT_METHOD dct = JDCT_ISLOW;
};

struct EncodeRow
{
    const char *name;
    int width, height;
    JpegSettings settings;
};

std::ostream &operator<<(std::ostream &out, const EncodeRow &row)
{
    return out << row.name;
}

// Starts from the defaults, so a row states just what differs. The plain function pointer takes
// only lambdas without captures.
JpegSettings with(void (*change)(JpegSettings &))
{
    JpegSettings settings;
    change(settings);
    return settings;
}

// 301 x 203 is no multiple of an MCU: at 16 x 16 it takes 19 by 13, the last ones partly outside
// the picture. The sizes at the end are the edges: 640 x 16 is exactly one MCU row, 97 x 17 has a
// second row with one line of pixels, and 320 x 240 divides evenly into 20 by 15. The arithmetic
// rows turn optimise off, as it concerns Huffman tables.
const EncodeRow encodeRows[] = {
    {"Sampled420", 301, 203, {}},
    {"Sampled422", 301, 203, with([](JpegSettings &s) { s.lumaVertical = 1; })},
    {"Sampled444", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = s.lumaVertical = 1; })},
    {"Sampled440", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = 1; })},
    {"Sampled411", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = 4, s.lumaVertical = 1; })},
    {"Grey", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_GRAYSCALE; })},
    {"RgbComponents", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_RGB, s.lumaHorizontal = s.lumaVertical = 1; })},
    {"Cmyk", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_CMYK, s.lumaHorizontal = s.lumaVertical = 1; })},
    {"Ycck", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_YCCK; })},
    {"Progressive420", 301, 203, with([](JpegSettings &s) { s.progressive = true; })},
    {"Progressive444", 301, 203, with([](JpegSettings &s) { s.progressive = true, s.lumaHorizontal = s.lumaVertical = 1; })},
    {"ProgressiveGrey", 301, 203, with([](JpegSettings &s) { s.progressive = true, s.colourSpace = JCS_GRAYSCALE; })},
    {"RestartEveryFiveMcus", 301, 203, with([](JpegSettings &s) { s.restartInterval = 5; })},
    {"RestartEveryRow", 301, 203, with([](JpegSettings &s) { s.restartInRows = 1; })},
    {"RestartEveryMcu", 301, 203, with([](JpegSettings &s) { s.restartInterval = 1; })},
    {"GreyWithRestarts", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_GRAYSCALE, s.restartInterval = 7; })},
    {"YcckWithRestarts", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_YCCK, s.restartInterval = 2; })},
    {"ProgressiveWithRestarts", 301, 203, with([](JpegSettings &s) { s.progressive = true, s.restartInterval = 3; })},
    {"Arithmetic", 301, 203, with([](JpegSettings &s) { s.arithmetic = true, s.optimise = false; })},
    {"ArithmeticProgressive", 301, 203,
     with([](JpegSettings &s) { s.arithmetic = true, s.optimise = false, s.progressive = true; })},
    {"StandardHuffmanTables", 301, 203, with([](JpegSettings &s) { s.optimise = false; })},
    {"FinestSteps", 301, 203, with([](JpegSettings &s) { s.quality = 100; })},
    {"CoarsestSteps", 301, 203, with([](JpegSettings &s) { s.quality = 1; })},
    {"FloatDct", 301, 203, with([](JpegSettings &s) { s.dct = JDCT_FLOAT; })},
    {"FastDct", 301, 203, with([](JpegSettings &s) { s.dct = JDCT_IFAST; })},
    {"SmoothedInput", 301, 203, with([](JpegSettings &s) { s.smoothing = 30; })},
    {"OnePixel", 1, 1, {}},
    {"OneMcuRowTall", 640, 16, {}},
    {"OneRowOverAnMcuRow", 97, 17, {}},
    {"TallAndNarrow", 9, 1000, {}},
    {"WholeMcus", 320, 240, {}},
};

// The photo's rows as each colour space takes them in: grey bytes, BGRX words, or the
// words' four bytes as inks.
struct RowsOf
{
    explicit RowsOf(const EncodeRow &row)
        : picture(photoLikePicture(row.width, row.height)
                      .convertToFormat(row.settings.colourSpace == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                                 : QImage::Format_RGB32))
    {
    }
    QImage picture;
};

// The returned job refers to picture without copying it, but holds its own copy of the settings.
JpegEncodeJob jobFor(const EncodeRow &row, const QImage &picture)
{
    const JpegSettings settings = row.settings;
    const bool grey = settings.colourSpace == JCS_GRAYSCALE;
    const bool inks = settings.colourSpace == JCS_CMYK || settings.colourSpace == JCS_YCCK;
    JpegEncodeJob job;
    job.width = JDIMENSION(row.width);
    job.height = JDIMENSION(row.height);
    job.inputComponents = grey ? 1 : 4;
    // Format_RGB32 lies in memory as blue, green, red and a filler byte on a little-endian
    // machine, which is BGRX. For YCCK the input is CMYK, and libjpeg converts it.
    job.inputColourSpace = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_EXT_BGRX;
    job.configure = [settings](jpeg_compress_struct &cinfo) {
        // Comes before the sampling factors because it sets the components and resets their
        // factors. For YCCK it also gives K 2 x 2, which the loop below turns into 1 x 1.
        jpeg_set_colorspace(&cinfo, settings.colourSpace);
        // TRUE caps the quantiser steps at 255, the baseline limit. This matters at quality 1,
        // where a table entry of 16 would scale to 800.
        jpeg_set_quality(&cinfo, settings.quality, TRUE);
        cinfo.comp_info[0].h_samp_factor = settings.lumaHorizontal;
        cinfo.comp_info[0].v_samp_factor = settings.lumaVertical;
        for (int c = 1; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
        cinfo.optimize_coding = settings.optimise;
        cinfo.arith_code = settings.arithmetic;
        cinfo.restart_interval = settings.restartInterval;
        cinfo.restart_in_rows = settings.restartInRows;
        cinfo.smoothing_factor = settings.smoothing;
        cinfo.dct_method = settings.dct;
        // Comes last because the scan script it builds depends on the number of components and the
        // colour space set above.
        if (settings.progressive)
            jpeg_simple_progression(&cinfo);
    };
    job.writeMarkers = [](jpeg_compress_struct &cinfo) {
        static const char comment[] = "written in strips";
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(comment), sizeof(comment) - 1);
        // The text has a zero byte inside, so its length must come from sizeof: 18 bytes with the
        // closing zero, where strlen would stop at 6.
        static const char application[] = "Vorlix\0strip test";
        jpeg_write_marker(&cinfo, JPEG_APP0 + 9, reinterpret_cast<const JOCTET *>(application), sizeof(application));
    };
    // Hands out the image's own line and leaves the buffer it is offered unused. constScanLine
    // does not detach, so asking for rows from several threads changes nothing in the image.
    job.row = [&picture](int y, JSAMPLE *) { return picture.constScanLine(y); };
    return job;
}

::testing::AssertionResult sameBytes(const QByteArray &actual, const QByteArray &expected)
{
    // The common part is compared first, so a file of the wrong length still reports where it
    // starts to differ.
    const qsizetype common = std::min(actual.size(), expected.size());
    for (qsizetype i = 0; i < common; ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                << "first difference at byte " << i << " of " << expected.size() << ": got 0x" << std::hex
                << int(quint8(actual[i])) << ", expected 0x" << int(quint8(expected[i]));
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

class ParallelJpegEncodeVariants : public ::testing::TestWithParam<EncodeRow>
{
};

TEST_P(ParallelJpegEncodeVariants, WritesLibjpegsOwnBytesOnAnyNumberOfThreads)
{
    const RowsOf rows(GetParam());
    const JpegEncodeJob job = jobFor(GetParam(), rows.picture);
    const QByteArray expected = libjpegOnOneThread(job);
    // 16 is more than some rows have MCU rows: OnePixel and OneMcuRowTall have one, so there is
    // not work for each thread.
    for (const unsigned threads : {1u, 2u, 5u, 16u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_TRUE(sameBytes(parallelJpegEncode(job, threads), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ParallelJpegEncodeVariants, ::testing::ValuesIn(encodeRows),
                         [](const auto &info) { return std::string(info.param.name); });

class ParallelJpegEncodeRefusedThreads : public ::testing::TestWithParam<FewerThreads>
{
};

TEST_P(ParallelJpegEncodeRefusedThreads, WritesTheSameBytesWithTheThreadsItGets)
{
    // 30 MCU rows at 16 lines each, enough to give each of the 8 threads asked for a share.
    const EncodeRow row{"Photo", 640, 480, {}};
    const RowsOf rows(row);
    const JpegEncodeJob job = jobFor(row, rows.picture);
    EXPECT_TRUE(sameBytes(parallelJpegEncode(job, 8, startingOnly(GetParam())), libjpegOnOneThread(job)));
}

// The number is how many threads start before the refusals begin. With 0 the work must still be
// finished, without any helper.
INSTANTIATE_TEST_SUITE_P(Refusals, ParallelJpegEncodeRefusedThreads,
                         ::testing::Values(FewerThreads{"NoneStarted", 0, Refusal::ThreadLimit},
                                           FewerThreads{"TwoThenLimit", 2, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenNoMemory", 1, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

// Settings libjpeg refuses end in an encode failure, not in libjpeg ending the process.
TEST(ParallelJpegEncode, SamplingLibjpegRefusesIsAnEncodeFailure)
{
    const EncodeRow row{"Photo", 64, 64, {}};
    const RowsOf rows(row);
    JpegEncodeJob job = jobFor(row, rows.picture);
    // Replaces the whole configure step. libjpeg allows sampling factors from 1 to 4, so it
    // rejects 5.
    job.configure = [](jpeg_compress_struct &cinfo) { cinfo.comp_info[0].h_samp_factor = 5; };
    EXPECT_THROW(parallelJpegEncode(job, 4), EncodeFailure);
}

} // namespace
