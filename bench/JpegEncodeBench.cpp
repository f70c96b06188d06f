// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibjpegOnOneThread.h"
#include "ParallelJpegEncode.h"
#include "PhotoLikePicture.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

// The photo as the OK job saves it, with the settings a camera file brings: its
// quality, its chroma sampling, optimised Huffman tables, baseline or progressive.
struct EncodeCase
{
    int quality;
    int lumaSampling; // 1: 4:4:4, 2: 4:2:0
    bool progressive;
};

JpegEncodeJob photoJob(const QImage &picture, EncodeCase settings)
{
    JpegEncodeJob job;
    job.width = JDIMENSION(picture.width());
    job.height = JDIMENSION(picture.height());
    job.inputComponents = 4;
    job.inputColourSpace = JCS_EXT_BGRX;
    job.configure = [settings](jpeg_compress_struct &cinfo) {
        jpeg_set_quality(&cinfo, settings.quality, TRUE);
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = settings.lumaSampling;
        cinfo.optimize_coding = TRUE;
        if (settings.progressive)
            jpeg_simple_progression(&cinfo);
    };
    job.writeMarkers = [](jpeg_compress_struct &) { };
    job.row = [&picture](int y, JSAMPLE *) { return picture.constScanLine(y); };
    return job;
}

EncodeCase caseOf(const benchmark::State &state)
{
    return {int(state.range(2)), int(state.range(3)), state.range(4) != 0};
}

// libjpeg on one thread, the plain way.
void JpegEncodeLibjpeg(benchmark::State &state)
{
    const QImage picture = photoLikePicture(int(state.range(0)), int(state.range(1)));
    const JpegEncodeJob job = photoJob(picture, caseOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(libjpegOnOneThread(job));
}

// Vorlix's encode on every core; its CPU time is every thread's. same_bytes is 1 when
// its file is libjpeg's own.
void JpegEncodeStrips(benchmark::State &state)
{
    const QImage picture = photoLikePicture(int(state.range(0)), int(state.range(1)));
    const JpegEncodeJob job = photoJob(picture, caseOf(state));
    QByteArray file;
    for (auto _ : state)
        benchmark::DoNotOptimize(file = parallelJpegEncode(job));
    state.counters["threads"] = std::thread::hardware_concurrency();
    state.counters["same_bytes"] = file == libjpegOnOneThread(job) ? 1 : 0;
}

void photoCases(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"width", "height", "quality", "luma", "progressive"})
        ->ArgsProduct({{4000}, {3000}, {92}, {1, 2}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}
BENCHMARK(JpegEncodeLibjpeg)->Apply(photoCases);
BENCHMARK(JpegEncodeStrips)->Apply(photoCases);

} // namespace
