/*
 * Checks that parallelJpegDecode gives exactly the samples that libjpeg gives on one thread. The
 * comparing tests build a JPEG in memory, decode it with libjpegDecode for reference and with
 * stripDecode for the result, and pass both to sameSamples. Both decoders take their colour space
 * from outputFor and their buffer from emptySamples, once the header is read and before
 * decompression starts, so the two layouts agree. A refused decode comes back as empty Samples,
 * which is what the test with a shortened file expects.
 */
#include "JpegDecompressor.h"
#include "JpegTestJobs.h"
#include "LibjpegOnOneThread.h"
#include "ParallelJpegDecode.h"
#include "RefusedThreads.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The decoded samples of a whole picture, and how many make one pixel.
struct Samples
{
    // Rows are packed without padding: sample c of pixel (x, y) is at (y * width + x) * components
    // + c.
    int width = 0, height = 0, components = 0;
    std::vector<JSAMPLE> bytes;
};

// libjpeg can turn YCCK into CMYK but not into RGB, so both four-ink spaces come out as CMYK.
// Everything except grey has four samples per pixel, which emptySamples relies on.
J_COLOR_SPACE outputFor(J_COLOR_SPACE file)
{
    switch (file) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        return JCS_EXT_BGRX;
    }
}

// Needs the header read and out_color_space already set. A 640x480 colour picture gets 640 * 480 *
// 4 = 1,228,800 bytes, all zero to begin with.
Samples emptySamples(const jpeg_decompress_struct &cinfo)
{
    Samples samples;
    samples.width = int(cinfo.image_width);
    samples.height = int(cinfo.image_height);
    samples.components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 4;
    samples.bytes.resize(size_t(samples.width) * size_t(samples.height) * size_t(samples.components));
    return samples;
}

// libjpeg's own decode, the plain way, on one thread: the oracle.
Samples libjpegDecode(const QByteArray &file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    std::memset(&cinfo, 0, sizeof(cinfo));
    // The error manager must be in place before the decompressor is created, since creation can
    // already report errors. This standard one ends the process on a fatal error, so only intact
    // files belong here.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default output space and starting the decompression fixes it, so
    // the choice has to be made in between.
    cinfo.out_color_space = outputFor(cinfo.jpeg_color_space);
    Samples samples = emptySamples(cinfo);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both moves this pointer to the next
        // row and ends the loop.
        JSAMPROW row = &samples.bytes[size_t(cinfo.output_scanline) * size_t(samples.width * samples.components)];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return samples;
}

// The decode under test; empty when it answers false.
Samples stripDecode(const QByteArray &file, unsigned threads, ThreadStarter starter = {})
{
    JpegDecompressor d;
    jpeg_decompress_struct &cinfo = d.cinfo;
    cinfo.err = installJpegErrors(d.errors);
    Samples samples;
    // Running the libjpeg calls through runJpegWork lets a bad header come back as a false answer
    // and so as empty Samples.
    if (!runJpegWork(d.errors, [&] {
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()),
                         static_cast<unsigned long>(file.size()));
            jpeg_read_header(&cinfo, TRUE);
            cinfo.out_color_space = outputFor(cinfo.jpeg_color_space);
        }))
        return {};
    samples = emptySamples(cinfo);
    const size_t stride = size_t(samples.width * samples.components);
    // The buffer has its full size before decoding and is not resized, so the row pointers stay
    // valid, and no two rows overlap when threads fill them at once.
    if (!parallelJpegDecode(cinfo, d.errors, file, [&](int y) { return &samples.bytes[size_t(y) * stride]; },
                            threads, std::move(starter)))
        return {};
    return samples;
}

std::string pixelAt(const Samples &samples, size_t pixel)
{
    std::string text = "(";
    for (int c = 0; c < samples.components; ++c)
        text += (c ? ", " : "") + std::to_string(samples.bytes[pixel * size_t(samples.components) + size_t(c)]);
    return text + ")";
}

::testing::AssertionResult sameSamples(const Samples &actual, const Samples &expected)
{
    // The shapes are compared first because the loop below indexes both buffers by the expected
    // length. A refused decode fails here as 0x0.
    if (actual.width != expected.width || actual.height != expected.height || actual.components != expected.components)
        return ::testing::AssertionFailure() << "decoded " << actual.width << "x" << actual.height << " with "
                                             << actual.components << " components, expected " << expected.width << "x"
                                             << expected.height << " with " << expected.components;
    for (size_t i = 0; i < expected.bytes.size(); ++i)
        if (actual.bytes[i] != expected.bytes[i]) {
            // With 640 pixels of four samples per row, sample 2565 belongs to pixel 641, which is
            // (1, 1).
            const size_t pixel = i / size_t(expected.components);
            return ::testing::AssertionFailure()
                << "first difference at (" << pixel % size_t(expected.width) << ", " << pixel / size_t(expected.width)
                << "): got " << pixelAt(actual, pixel) << ", expected " << pixelAt(expected, pixel);
        }
    return ::testing::AssertionSuccess();
}

// The file comes from the single-threaded encoder, so these tests do not depend on the parallel
// one.
QByteArray fileFor(const JpegJobRow &row)
{
    const QImage picture = jobPicture(row);
    return libjpegOnOneThread(jobFor(row, picture));
}

class ParallelJpegDecodeVariants : public ::testing::TestWithParam<JpegJobRow>
{
};

TEST_P(ParallelJpegDecodeVariants, GivesLibjpegsOwnPixelsOnAnyNumberOfThreads)
{
    const QByteArray file = fileFor(GetParam());
    const Samples expected = libjpegDecode(file);
    for (const unsigned threads : {2u, 5u, 16u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_TRUE(sameSamples(stripDecode(file, threads), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ParallelJpegDecodeVariants, ::testing::ValuesIn(jpegJobRows()),
                         [](const auto &info) { return std::string(info.param.name); });

class ParallelJpegDecodeRefusedThreads : public ::testing::TestWithParam<FewerThreads>
{
};

TEST_P(ParallelJpegDecodeRefusedThreads, GivesTheSamePixelsWithTheThreadsItGets)
{
    const QByteArray file = fileFor({"Photo", 640, 480, {}});
    // A strip left undone for want of a thread would keep the zeros from emptySamples and differ
    // from the reference.
    EXPECT_TRUE(sameSamples(stripDecode(file, 8, startingOnly(GetParam())), libjpegDecode(file)));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ParallelJpegDecodeRefusedThreads,
                         ::testing::Values(FewerThreads{"NoneStarted", 0, Refusal::ThreadLimit},
                                           FewerThreads{"TwoThenLimit", 2, Refusal::ThreadLimit},
                                           FewerThreads{"OneThenNoMemory", 1, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

// The entropy decoding is the whole file's: a cut-short file fails as it does on one thread.
TEST(ParallelJpegDecode, CutShortFileIsRefused)
{
    const QByteArray file = fileFor({"Photo", 640, 480, {}});
    EXPECT_TRUE(stripDecode(file.left(file.size() / 2), 8).bytes.empty());
}

} // namespace
