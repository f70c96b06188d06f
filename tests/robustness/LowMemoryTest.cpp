// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "JxlFiles.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr int Side = 2000;

// Thread stacks of 1 MiB and one malloc arena: what the program takes then hardly
// depends on how many processors the machine has, so that each limit below meets the
// same allocation everywhere. (By default every thread reserves 8 MiB of stack and its
// own 64 MiB arena, and a 2000 x 2000 picture needs about 1 GiB of address space.)
const FilterStart Lean{.stack = 1 * MiB, .environment = {"MALLOC_ARENA_MAX=1"}};

// When the limit starts.
enum class From {
    Start, // from the first instruction: the limit is over what the dialog takes on a tiny picture
    DialogShown, // once the dialog is up: the limit is over what the program holds then
};

struct MemoryRow
{
    const char *name;
    QByteArray (*picture)();
    From from;
    // Address space allowed beyond the measured base.
    qint64 headroom;
    QString lineStart;
    QString reason;
    // Also taken: on Debian 13 (Qt 6.8) what the walk itself takes varies from run to
    // run by more than the window between the swirl's allocations and the encode's; in
    // about one run of ten the swirl is refused first, even 22 MiB over the base. The
    // row still asks for a memory line and the picture left as it was.
    QString orReason = {};
};

void PrintTo(const MemoryRow &row, std::ostream *out)
{
    *out << row.name;
}

// Addresses, not pixels, are what the limits count: the picture's contents only need
// to be a good picture, and a smooth one keeps the file small.
QByteArray picturePng(int side)
{
    return encodedAs(distinctPicture(side, side), "png");
}

QByteArray largePng()
{
    return picturePng(Side);
}

// Written back with its palette: the encode makes a palette picture of its own first.
QByteArray largePalettePng()
{
    return encodedAs(palettePicture(Side, Side, 200, false), "png");
}

// libjxl's decoder takes its memory in many pieces of its own, on its own threads.
QByteArray largeJxl()
{
    return jxlFile(distinctPicture(Side, Side), {});
}

// The message box, if it could be built, is dismissed; without it the program ends
// by itself.
FilterExit exitAfterReport(SpawnedFilter &filter, QDeadlineTimer deadline)
{
    try {
        return dismissReport(filter, deadline);
    } catch (const std::runtime_error &) {
        return exitAfterFailedStep(filter, deadline);
    }
}

// The most the program has taken by the time its dialog is up on a tiny picture: the
// base for limits that hold from the start. Not what it holds then: start-up passes
// through a few MiB more than it keeps (Qt 6.8's does).
qint64 tinyPictureBase()
{
    static const qint64 base = [] {
        const PictureFolder folder("tiny.png", picturePng(8));
        SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(),
                             Lean);
        filter.waitForDialog(QDeadlineTimer(30s));
        return filter.peakAddressSpace();
    }();
    return base;
}

// The program's address space once it has stopped growing: the dialog is found as soon
// as it is shown, and on a busy machine its first paint (the window's buffer among
// it) may still be to come, which would leave the limit short by what it takes.
qint64 settledAddressSpace(const SpawnedFilter &filter, QDeadlineTimer deadline)
{
    constexpr int SteadyReadings = 10;
    qint64 last = filter.addressSpace();
    for (int steady = 0; steady < SteadyReadings && !deadline.hasExpired(); ++steady) {
        std::this_thread::sleep_for(20ms);
        const qint64 now = filter.addressSpace();
        if (now != last)
            steady = -1;
        last = std::max(last, now);
    }
    return last;
}

class LowMemory : public OnDisplay<::testing::TestWithParam<MemoryRow>>
{ };

// However little memory there is, and wherever it runs out, the program says so in
// its one line and ends with status 1, and the picture stays exactly as it was.
TEST_P(LowMemory, SaysSoAndLeavesThePictureAlone)
{
    const MemoryRow &row = GetParam();
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
    if (std::thread::hardware_concurrency() > 24 && row.from == From::DialogShown && row.headroom > 16 * MiB)
        GTEST_SKIP() << "the walk's threads take more address space here than the encode does";
    const QDeadlineTimer deadline(60s);
    const PictureFolder folder("picture.png", row.picture());
    ASSERT_TRUE(folder.ready());

    FilterStart start = Lean;
    if (row.from == From::Start) {
        const qint64 base = tinyPictureBase();
        ASSERT_GT(base, 0) << "cannot measure the program's address space";
        start.addressSpace = base + row.headroom;
    }
    SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(), start);
    if (row.from == From::DialogShown) {
        filter.waitForDialog(deadline);
        start.addressSpace = settledAddressSpace(filter, deadline) + row.headroom;
        filter.limitAddressSpace(start.addressSpace);
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
    }
    std::cout << "[ robustness ] " << row.name << ": address space limited to " << start.addressSpace / MiB << " MiB, "
              << row.headroom / MiB << " MiB over its base\n";
    const FilterExit exit = exitAfterReport(filter, deadline);

    const QString lineStart = row.lineStart.arg(folder.path());
    const ::testing::AssertionResult reported = reportedFailure(exit, lineStart, {row.reason});
    EXPECT_TRUE(reported || (!row.orReason.isEmpty() && reportedFailure(exit, lineStart, {row.orReason})))
        << reported.message();
    EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
}

// Each limit was found by measurement to fail at its row's allocation: the decoded
// picture (16 MB), libjxl's room for decoding a JPEG XL one (96 MB, asked for
// before it starts), the second surface's own copy of it (16 MB), the flag map (6 MB
// on huge-page bounds), the encoded file's buffers, and a palette picture's index
// rows and buffers, which need less: its window lies between the flag map's and
// what the whole save takes. The walk takes more with every core the program may run
// on, so the two save rows are set for a machine of one or two cores, where the whole
// save fits within a few MiB; with more cores the walk runs out first, which they
// take as well.
INSTANTIATE_TEST_SUITE_P(
    Sweep, LowMemory,
    ::testing::Values(
        MemoryRow{"Decode", largePng, From::Start, 3 * MiB, QStringLiteral("vorlix: cannot read '%1': "),
                  QStringLiteral("there is not enough memory to open it")},
        MemoryRow{"DecodeOfAJpegXl", largeJxl, From::Start, 32 * MiB, QStringLiteral("vorlix: cannot read '%1': "),
                  QStringLiteral("there is not enough memory to open it")},
        MemoryRow{"SurfacesCopy", largePng, From::Start, 16 * MiB, QStringLiteral("vorlix: cannot read '%1': "),
                  QStringLiteral("there is not enough memory to open it")},
        MemoryRow{"FlagMap", largePng, From::DialogShown, 3 * MiB, QStringLiteral("vorlix: cannot save '%1': "),
                  QStringLiteral("there is not enough memory to swirl it")},
        MemoryRow{"Encode", largePng, From::DialogShown, 8 * MiB, QStringLiteral("vorlix: cannot save '%1': "),
                  QStringLiteral("there is not enough memory to save it"),
                  QStringLiteral("there is not enough memory to swirl it")},
        MemoryRow{"EncodeOfAPalettePicture", largePalettePng, From::DialogShown, 7 * MiB,
                  QStringLiteral("vorlix: cannot save '%1': "), QStringLiteral("there is not enough memory to save it"),
                  QStringLiteral("there is not enough memory to swirl it")}),
    [](const ::testing::TestParamInfo<MemoryRow> &info) { return std::string(info.param.name); });

} // namespace
