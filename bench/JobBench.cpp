// SPDX-License-Identifier: GPL-3.0-or-later
#include "OkJob.h"
#include "PhotoLikePicture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Twist = 90;

// The whole OK job in this process: the real dialog loaded from the file, OK pressed,
// the walk with its progress strip and event pumping, and the atomic save. The file is
// put back between runs, outside the timing.
void OkJob(benchmark::State &state, const char *extension)
{
    const QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("original.") + QLatin1String(extension));
    const QString path = folder.filePath(QStringLiteral("picture.") + QLatin1String(extension));
    const int quality = QLatin1String(extension) == QLatin1String("jpg") ? 95 : -1;
    if (!photoLikePicture(4000, 3000).save(original, nullptr, quality)) {
        state.SkipWithError("cannot write the test picture");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(original, path);
        state.ResumeTiming();
        if (runOkJob(path, Twist) != 0) {
            state.SkipWithError("the OK job failed");
            return;
        }
    }
}
BENCHMARK_CAPTURE(OkJob, bmp_4000x3000, "bmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OkJob, png_4000x3000, "png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OkJob, jpg_4000x3000, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
