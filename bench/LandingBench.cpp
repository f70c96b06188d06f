// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleAngles.h"
#include "SwirlGeometry.h"
#include "TurnedRing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Twist = 90;

// Where every sample of a picture's walk lands, and nothing else: no reads, no flags,
// no writes, so that only the trigonometry and the rounding are timed. One thread.
template<class LandRing> void everyLanding(benchmark::State &state, LandRing landRing)
{
    const SwirlGeometry g = SwirlGeometry::of(float(state.range(0)), float(state.range(1)), Twist);
    const SampleAngles angles = SampleAngles::every(g.dt);
    double samples = 0;
    for (auto _ : state) {
        double rot = 0;
        long sum = 0;
        for (double r = g.r0; r >= 0; r += RingStep) {
            rot += g.s;
            sum += landRing(g, r, rot, angles);
            samples += double(angles.t.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
}

// The literal walk's landing: the library's cosine and sine of every sample's angle.
void LiteralLandings(benchmark::State &state)
{
    everyLanding(state, [](const SwirlGeometry &g, double r, double rot, const SampleAngles &angles) {
        long sum = 0;
        for (const double t : angles.t) {
            const double a = rot + t;
            sum += roundToPixel(std::cos(a) * r + g.cx) + roundToPixel(std::sin(a) * r + g.cy);
        }
        return sum;
    });
}

// The walk's own landing: the angle-sum identities, the library only near a tie.
void TurnedRingLandings(benchmark::State &state)
{
    everyLanding(state, [](const SwirlGeometry &g, double r, double rot, const SampleAngles &angles) {
        const TurnedRing ring(r, rot, g);
        long sum = 0;
        for (size_t i = 0; i < angles.t.size(); ++i) {
            const TurnedRing::Landing landing = ring.landing(angles.t[i], angles.cosT[i], angles.sinT[i]);
            sum += landing.x + landing.y;
        }
        return sum;
    });
}

BENCHMARK(LiteralLandings)->ArgNames({"width", "height"})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(TurnedRingLandings)->ArgNames({"width", "height"})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

} // namespace
