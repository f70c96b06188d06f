// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralSwirl.h"
#include "PixelCompare.h"
#include "RefusedThreads.h"
#include "RingWalk.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

QImage productionSwirl(const QImage &picture, double v, unsigned threads, unsigned bands = 1)
{
    const Surface source(picture);
    Surface dest(picture);
    RingWalk(source, dest, v, threads, bands).run([](double) { });
    return dest.image();
}

struct Threads
{
    unsigned threads;
    unsigned bands; // 0: as the walk chooses for the threads
};

// One thread is the plain serial loop; two has one helper racing the caller; then
// writers by bands of rows, from two to more bands than some pictures have stripes
// of rows; every core with the bands the walk chooses is how the dialog runs it.
const Threads ThreadCounts[] = {{1, 1},
                                {2, 1},
                                {2, 2},
                                {3, 3},
                                {6, 5},
                                {4, 40},
                                {std::max(3u, std::thread::hardware_concurrency()), 1},
                                {std::max(6u, std::thread::hardware_concurrency()), 0}};

struct Case
{
    const char *name;
    int width;
    int height;
    double v;
};

class RingWalkOnThreads : public ::testing::TestWithParam<Case>
{ };

TEST_P(RingWalkOnThreads, EveryPixelMatchesTheLiteralArithmetic)
{
    const Case c = GetParam();
    const QImage picture = distinctPicture(c.width, c.height);
    const QImage expected = literalSwirl(picture, c.v);
    for (const auto [threads, bands] : ThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(bands) + " bands");
        EXPECT_TRUE(samePixels(productionSwirl(picture, c.v, threads, bands), expected));
    }
}

// Large enough for many blocks of rings, so helpers run ahead of the writes; shapes
// whose rings leave the picture, odd sizes whose centre falls between pixels, and a
// picture so small that it is fewer rings than one block.
INSTANTIATE_TEST_SUITE_P(Pictures, RingWalkOnThreads,
                         ::testing::Values(Case{"Square_90", 256, 256, 90}, Case{"Square_minus_100", 256, 256, -100},
                                           Case{"Wide_37", 301, 157, 37}, Case{"Tall_minus_64", 157, 301, -64},
                                           Case{"OddTallerByOne_100", 199, 200, 100},
                                           Case{"FewerRingsThanABlock_55", 5, 4, 55},
                                           // Fewer stripes of rows than bands, or only one.
                                           Case{"ShorterThanTheBands_70", 90, 7, 70},
                                           Case{"NarrowerThanTheBands_minus_70", 7, 90, -70},
                                           Case{"WideAndLow_100", 640, 41, 100}, Case{"OddTallAndThin_45", 61, 513, 45},
                                           Case{"Photo_90", 4000, 3000, 90}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RingWalkOnThreads, CallbackGetsEveryRingInOrderOnTheCallingThread)
{
    const QImage picture = distinctPicture(300, 200);
    const Surface source(picture);
    Surface dest(picture);
    std::vector<double> radii;
    bool allOnCaller = true;
    const auto caller = std::this_thread::get_id();
    RingWalk(source, dest, 50, 8, 3).run([&](double r) {
        radii.push_back(r);
        allOnCaller = allOnCaller && std::this_thread::get_id() == caller;
    });
    std::vector<double> expected;
    for (double r = 100; r >= 0; r += RingStep)
        expected.push_back(r);
    EXPECT_EQ(radii, expected);
    EXPECT_TRUE(allOnCaller);
}

int runningThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(RingWalkOnThreads, AnExceptionFromTheCallbackLeavesNoHelperRunning)
{
    const int before = runningThreads();
    const QImage picture = distinctPicture(400, 400);
    const Surface source(picture);
    Surface dest(picture);
    int rings = 0;
    const auto stopAtRing40 = [&](double) {
        if (++rings == 40)
            throw std::runtime_error("stop");
    };
    EXPECT_THROW(RingWalk(source, dest, 80, 8, 3).run(stopAtRing40), std::runtime_error);
    EXPECT_EQ(rings, 40);
    EXPECT_EQ(runningThreads(), before);
}

class RingWalkRefusedThreads : public ::testing::TestWithParam<FewerThreads>
{ };

// The system at its thread limit, or out of memory for a thread's state: the walk goes
// on with the threads it got, down to the calling one alone, and still gives exactly
// the literal result.
TEST_P(RingWalkRefusedThreads, GoesOnWithTheThreadsItHas)
{
    const QImage picture = distinctPicture(301, 157);
    const QImage expected = literalSwirl(picture, 61);
    const ThreadsStartedBy refusing(startingOnly(GetParam()));
    EXPECT_TRUE(samePixels(productionSwirl(picture, 61, 12, 4), expected));
}

INSTANTIATE_TEST_SUITE_P(Refusals, RingWalkRefusedThreads,
                         ::testing::Values(FewerThreads{"NoThreadAtAll", 0, Refusal::ThreadLimit},
                                           FewerThreads{"OneHelperOnly", 1, Refusal::ThreadLimit},
                                           FewerThreads{"HelpersButNoWriters", 7, Refusal::ThreadLimit},
                                           FewerThreads{"SomeWriters", 9, Refusal::ThreadLimit},
                                           FewerThreads{"OutOfMemoryAfterThree", 3, Refusal::OutOfMemory}),
                         [](const auto &info) { return std::string(info.param.name); });

// Threads that begin their work only once the walk has let its caller run while it
// waited on them. The gate opens by itself after a minute, so that a walk that waits
// without a break fails the test instead of hanging it.
class HeldThreads
{
public:
    ThreadStarter starter()
    {
        return [this](std::function<void()> body) {
            return std::thread([this, body = std::move(body)] {
                std::unique_lock lock(m_mutex);
                m_opened.wait_for(lock, std::chrono::minutes(1), [this] { return m_open; });
                lock.unlock();
                body();
            });
        };
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

class RingWalkSlowThreads : public ::testing::TestWithParam<Threads>
{ };

// A helper or writer held up, by page faults or by a busy machine, must not hold up the
// caller's events: the window the walk runs under would stop answering.
TEST_P(RingWalkSlowThreads, CallerRunsWhileItWaitsAndTheResultStaysExact)
{
    const QImage picture = distinctPicture(640, 480);
    const Surface source(picture);
    Surface dest(picture);
    HeldThreads held;
    const ThreadsStartedBy heldBack(held.starter());
    const auto caller = std::this_thread::get_id();
    int waits = 0;
    bool allOnCaller = true;
    RingWalk(source, dest, 70, GetParam().threads, GetParam().bands)
        .run([](double) {},
             [&] {
                 ++waits;
                 allOnCaller = allOnCaller && std::this_thread::get_id() == caller;
                 held.open();
             });
    EXPECT_GT(waits, 0);
    EXPECT_TRUE(allOnCaller);
    EXPECT_TRUE(samePixels(dest.image(), literalSwirl(picture, 70)));
}

INSTANTIATE_TEST_SUITE_P(Held, RingWalkSlowThreads, ::testing::Values(Threads{3, 2}, Threads{8, 3}, Threads{12, 4}),
                         [](const auto &info) {
                             return std::to_string(info.param.threads) + "Threads" + std::to_string(info.param.bands)
                                 + "Bands";
                         });

// The walk's destination cosine and sine come from one sincos call, which the compiler
// makes of the two calls the arithmetic is written with: that is exact only while glibc
// answers the same from sincos as from cos and sin.
TEST(RingWalkOnThreads, SincosAnswersWhatCosAndSinAnswer)
{
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> angle(-1, 16);
    for (int i = 0; i < 2'000'000; ++i) {
        volatile double a = angle(random);
        double s, c;
        sincos(a, &s, &c);
        const double separateCos = std::cos(a), separateSin = std::sin(a);
        ASSERT_EQ(c, separateCos) << "cos of " << a;
        ASSERT_EQ(s, separateSin) << "sin of " << a;
    }
}

} // namespace
