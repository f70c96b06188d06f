// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "DesktopStart.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PictureLock.h"
#include "PixelCompare.h"
#include "PrivateXServer.h"
#include "SpawnedFilter.h"
#include "TrashReading.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Its walk and save take long enough for each moment to be caught in them.
constexpr QSize PictureSize(1200, 1200);
constexpr int EndValue = 100;
constexpr int PollMilliseconds = 2;

// What a moment has to work with: the running program and its picture's folder.
struct Scene
{
    SpawnedFilter &filter;
    const PictureFolder &folder;
    QDeadlineTimer deadline;
    // The home Trash of the program's user.
    QString trash;
    // A lock on the picture a moment holds until the program has ended.
    int heldLock = -1;
};

// Waits until condition holds; throws when the program ends first or at the deadline.
void waitUntil(Scene &scene, const char *what, const std::function<bool()> &condition)
{
    while (!condition()) {
        if (!scene.filter.isRunning())
            throw std::runtime_error(std::string("the program ended before ") + what);
        if (scene.deadline.hasExpired())
            throw std::runtime_error(std::string("not in time: ") + what);
        QThread::msleep(PollMilliseconds);
    }
}

QString temporaryFile(const PictureFolder &folder)
{
    const QStringList left = folder.leftovers();
    return left.isEmpty() ? QString() : folder.folder() + QLatin1Char('/') + left.first();
}

// The picture's file is another inode than the one the row started with: renamed over.
bool pictureReplaced(const PictureFolder &folder, ino_t original)
{
    struct stat status{};
    return ::stat(folder.pathBytes().constData(), &status) == 0 && status.st_ino != original;
}

ino_t inodeOf(const PictureFolder &folder)
{
    struct stat status{};
    ::stat(folder.pathBytes().constData(), &status);
    return status.st_ino;
}

int lockPicture(const Scene &scene)
{
    return PictureLock(scene.folder.pathBytes()).handedOver();
}

void pressOk(Scene &scene)
{
    pressOkAfter(scene.filter, {QStringLiteral("End")}, scene.deadline);
}

// Each brings the program to its moment and returns there; the signal follows at once.
struct Moment
{
    const char *name;
    void (*reach)(Scene &scene);
    // Whether the signal may come only after the program has ended by itself.
    bool mayEndFirst = false;
    // Started as the desktop entry starts it, to keep the old picture in the Trash.
    bool fromDesktop = false;
};

void dialogOpen(Scene &scene)
{
    scene.filter.waitForDialog(scene.deadline);
}

// The signal follows the press at once, but a busy machine may keep the test from
// sending it until the walk and the save are over: the lock keeps the program in the
// job two seconds longer.
void walk(Scene &scene)
{
    scene.heldLock = lockPicture(scene);
    pressOk(scene);
}

// Once the walk is over the save runs on a thread of its own, named for it, and
// encodes in memory before it makes the temporary file. On a fast machine the encode
// may be over before the test first looks, and the signal then finds the save in its
// write, still before the rename the held lock keeps back. Memory and address space
// told the encode only on a machine of many cores, where the walk's threads ending
// freed a picture's worth; with few, the encode's first allocations hid the source's
// going.
void encode(Scene &scene)
{
    scene.heldLock = lockPicture(scene);
    pressOk(scene);
    waitUntil(scene, "the save", [&] { return scene.filter.hasThreadNamed("vorlix-save"); });
}

// The temporary file has just been made: the program is stopped there, for the signal
// to find it in the write. A lock held on the picture keeps the file there until the
// test has seen it: a small picture is written and renamed faster than a busy machine
// lets the test look.
void write(Scene &scene)
{
    scene.heldLock = lockPicture(scene);
    pressOk(scene);
    waitUntil(scene, "the temporary file", [&] { return !temporaryFile(scene.folder).isEmpty(); });
    if (!scene.filter.stop())
        throw std::runtime_error("the program ended in the write");
}

// The rights are copied once the contents are written, then the file is synced and the
// old file locked for the rename: a lock held here keeps the program before the rename.
void beforeRename(Scene &scene)
{
    const int picture = lockPicture(scene);
    pressOk(scene);
    waitUntil(scene, "the whole temporary file", [&] {
        const QString temporary = temporaryFile(scene.folder);
        return !temporary.isEmpty() && (QFileInfo(temporary).permissions() & QFileDevice::ReadOther);
    });
    // Let go once the program has ended: it waits for the lock far longer than the
    // signal takes to reach it.
    scene.heldLock = picture;
}

// The old picture is linked into the Trash before the lock is waited for: the lock held
// here keeps the program between the link and the rename.
void betweenLinkAndRename(Scene &scene)
{
    const int picture = lockPicture(scene);
    pressOk(scene);
    const QString linked = scene.trash + QStringLiteral("/files/") + QFileInfo(scene.folder.path()).fileName();
    waitUntil(scene, "the link into the Trash", [&] { return QFileInfo::exists(linked); });
    scene.heldLock = picture;
}

// Stopped once the new file has taken the picture's name, before the program ends.
void afterRename(Scene &scene)
{
    const ino_t original = inodeOf(scene.folder);
    pressOk(scene);
    waitUntil(scene, "the rename", [&] { return pictureReplaced(scene.folder, original); });
    // Once the picture is saved the program ends within a few milliseconds, and may
    // end before it can be stopped.
    if (!scene.filter.stop())
        throw std::runtime_error("the program ended right after the rename");
}

void PrintTo(const Moment &moment, std::ostream *out)
{
    *out << moment.name;
}

const Moment Moments[] = {
    {"DialogOpen", dialogOpen},
    {"Walk", walk},
    {"Encode", encode},
    {"Write", write},
    {"BeforeRename", beforeRename},
    {"BetweenLinkAndRename", betweenLinkAndRename, false, true},
    {"AfterRename", afterRename, true},
};

// What ends the program from outside, and how the program then says it ended.
struct Ending
{
    const char *name;
    void (*bring)(SpawnedFilter &filter);
    int status;
    const char *cause; // as the line names it: "vorlix: ended by CAUSE; ..."
    // A crash's signal, which still ends the program once the line is written, for the
    // system's core dump or a sanitizer's report; 0 where the program exits.
    int endsBy = 0;
};

void PrintTo(const Ending &ending, std::ostream *out)
{
    *out << ending.name;
}

template<int Number> void sendSignal(SpawnedFilter &filter)
{
    filter.sendSignal(Number);
}

const Ending Signals[] = {{"Term", sendSignal<SIGTERM>, 128 + SIGTERM, "SIGTERM"},
                          {"Interrupt", sendSignal<SIGINT>, 128 + SIGINT, "SIGINT"},
                          {"HangUp", sendSignal<SIGHUP>, 128 + SIGHUP, "SIGHUP"}};

// What a library's abort or a bad pointer raises, as if it came from within.
const Ending Crashes[] = {{"Abort", sendSignal<SIGABRT>, -1, "SIGABRT", SIGABRT},
                          {"Segfault", sendSignal<SIGSEGV>, -1, "SIGSEGV", SIGSEGV}};

// The display's server ends under the program: it crashed, or the user logged out. The
// program is held meanwhile: a server takes longer to end than a signal to arrive, and
// the program would have gone on past the moment.
void endDisplaysServer(SpawnedFilter &filter)
{
    if (!filter.stop())
        throw std::runtime_error("the program ended before the display's server");
    PrivateXServer::end();
}

const Ending DisplayGone[] = {{"ServerEnded", endDisplaysServer, 1, "the loss of the display's connection"}};

class SignalMoments : public ::testing::TestWithParam<std::tuple<Ending, Moment>>
{
protected:
    // A row that ended the display's server leaves another for the rows after it.
    void TearDown() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || std::get<0>(GetParam()).bring != endDisplaysServer)
            return;
        PrivateXServer::restart();
    }
};

// Whatever the program is doing when the signal comes, it ends with 128 + the signal's
// number (a crash: by its own signal) and one line saying so, and the folder holds the picture alone: the old one,
// or the whole swirl once the rename has made it the file. The Trash holds nothing of
// a picture that was not replaced.
TEST_P(SignalMoments, LeaveOnlyTheOldPictureOrTheWholeNewOne)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
    const auto &[ending, moment] = GetParam();
    if (UnderAddressSanitizer && ending.endsBy == SIGSEGV)
        GTEST_SKIP() << "AddressSanitizer takes SIGSEGV for a report of its own, which ends in an abort";
    const PictureFolder folder("picture.png",
                               encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png"));
    ASSERT_TRUE(folder.ready());
    const QImage &expected = swirlOfDistinctPicture(PictureSize, EndValue);

    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(),
                         {.environment = moment.fromDesktop ? desktopStartFor(home.path()) : QList<QByteArray>{}});
    Scene scene{filter, folder, QDeadlineTimer(30s), homeTrashOf(home.path())};
    FilterExit exit;
    bool endedFirst = false;
    try {
        moment.reach(scene);
        ending.bring(filter);
        filter.sendSignal(SIGCONT);
        exit = filter.waitForExit(scene.deadline);
    } catch (const std::runtime_error &error) {
        endedFirst = !filter.isRunning() && moment.mayEndFirst;
        if (!endedFirst)
            FAIL() << error.what();
        exit = filter.waitForExit(scene.deadline);
    }

    if (scene.heldLock >= 0)
        ::close(scene.heldLock);
    EXPECT_EQ(folder.leftovers().join(QLatin1Char(' ')).toStdString(), "") << "left beside the picture";
    const QByteArray now = folder.bytes();
    const bool asItWas = now == folder.originalBytes();
    if (!asItWas) {
        EXPECT_TRUE(replacedBySwirl(now, expected, folder.originalBytes()));
    }
    // The Trash keeps the old picture only once the new one has taken its place, and
    // never half an entry.
    if (asItWas || !moment.fromDesktop) {
        EXPECT_EQ(trashEntries(scene.trash).join(QLatin1Char(' ')).toStdString(), "") << "left in the Trash";
    }
    std::cout << "[ robustness ] " << ending.name << " at " << moment.name << ": "
              << (asItWas ? "the old picture" : "the new picture") << ", status " << exit.status << ", "
              << exit.standardError.trimmed().toStdString() << std::endl;
    if (endedFirst) {
        EXPECT_EQ(exit.status, 0) << "ended by itself before the signal: " << exit.standardError.toStdString();
        return;
    }
    if (ending.endsBy != 0) {
        EXPECT_EQ(exit.signal, ending.endsBy) << "not ended by its crash: " << exit.standardError.toStdString();
    } else {
        EXPECT_TRUE(exit.exitedNormally) << "killed by the signal instead of ending on it";
        EXPECT_EQ(exit.status, ending.status) << exit.standardError.toStdString();
    }
    const QString line = asItWas ? QStringLiteral("vorlix: ended by %1; '%2' was not changed\n")
                                 : QStringLiteral("vorlix: ended by %1 once '%2' was saved\n");
    EXPECT_EQ(exit.standardError.toStdString(), line.arg(QLatin1String(ending.cause), folder.path()).toStdString());
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Ending, Moment>> &info)
{
    return std::string(std::get<0>(info.param).name) + "At" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SignalMoments,
                         ::testing::Combine(::testing::ValuesIn(Signals), ::testing::ValuesIn(Moments)), rowName);

// A crash in a library's own thread or in ours: in the walk, in the write, held before
// the rename, and once the new picture has taken the old one's place.
INSTANTIATE_TEST_SUITE_P(Crash, SignalMoments,
                         ::testing::Combine(::testing::ValuesIn(Crashes),
                                            ::testing::Values(Moments[1], Moments[3], Moments[4], Moments[6])),
                         rowName);

// The server's end reaches the program through Qt's X11 platform, which would end the
// program with exit() on its own: during the walk, and with the new file being written.
INSTANTIATE_TEST_SUITE_P(Display, SignalMoments,
                         ::testing::Combine(::testing::ValuesIn(DisplayGone),
                                            ::testing::Values(Moments[1], Moments[3])),
                         rowName);

} // namespace
