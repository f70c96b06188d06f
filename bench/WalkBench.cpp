// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralSwirl.h"
#include "PhotoLikePicture.h"
#include "RingWalk.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr double Twist = 90;
constexpr double SamplesPerRing = 629;

// The swirl written out literally: four trigonometric calls a sample, QImage's own
// pixel access, nested vectors of flags. One thread.
void LiteralWalk(benchmark::State &state)
{
    const QImage picture = photoLikePicture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(literalSwirl(picture, Twist));
}
BENCHMARK(LiteralWalk)
    ->ArgNames({"width", "height"})
    ->Args({256, 256})
    ->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond);
// Seconds a run: once is enough.
BENCHMARK(LiteralWalk)->ArgNames({"width", "height"})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(1);

// The production walk, its callback only counting rings: on one thread, and on every
// core (threads 0); its writes on the calling thread (bands 1), or on as many writers
// as suit the threads (bands 0), or on the bands given.
void ProductionWalk(benchmark::State &state)
{
    const QImage picture = photoLikePicture(int(state.range(0)), int(state.range(1)));
    const Surface source(picture);
    Surface dest(picture);
    const unsigned threads = state.range(2) == 0 ? std::thread::hardware_concurrency() : unsigned(state.range(2));
    double rings = 0;
    for (auto _ : state)
        RingWalk(source, dest, Twist, threads, unsigned(state.range(3))).run([&](double) { ++rings; });
    state.counters["threads"] = threads;
    state.counters["samples"] = benchmark::Counter(rings * SamplesPerRing, benchmark::Counter::kIsRate);
}
BENCHMARK(ProductionWalk)
    ->ArgNames({"width", "height", "threads", "bands"})
    ->ArgsProduct({{256}, {256}, {1, 0}, {1}})
    ->ArgsProduct({{1024}, {1024}, {1, 0}, {1}})
    ->ArgsProduct({{4000}, {3000}, {1}, {1}})
    ->ArgsProduct({{4000}, {3000}, {0}, {1, 2, 3, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
