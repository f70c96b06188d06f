// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PrivateXServer.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Large, so that its decode lasts long enough to be caught in; of one colour, so that
// the file is small. Cut near its end, so that the decode fails only once it is done
// nearly all its work.
constexpr QSize PictureSize(8000, 6000);

QByteArray cutPicture()
{
    QImage picture(PictureSize, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    const QByteArray png = encodedAs(picture, "png");
    return png.left(png.size() * 9 / 10);
}

// Whether the process has a mapping the size of the decoded picture's pixels, which are
// one region of their own, larger than any library, stack or allocator arena.
bool holdsMappingOfAbout(pid_t pid, qint64 bytes)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() != 2)
            continue;
        const qint64 size = qint64(range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16));
        if (size > bytes * 3 / 4 && size < bytes * 2)
            return true;
    }
    return false;
}

// A window system that stops answering while the program reports a failure (when
// memory has run out it is Qt that cannot go on; a server too busy to answer looks the
// same from inside) must not keep the program waiting for the box for ever: its line
// is out, and after a second it ends with status 1.
TEST(ReportDeadline, ReportWhoseBoxCannotBeShownEndsWithItsLineAlone)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's own mappings look like the decoded picture's, so the moment of the "
                        "decode cannot be told";
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
    const PictureFolder folder("picture.png", cutPicture());
    ASSERT_TRUE(folder.ready());
    SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder());

    // The dialog is built and painted before the picture is read: once the decode has
    // taken its memory, the server is stopped.
    const qint64 pictureBytes = qint64(PictureSize.width()) * PictureSize.height() * 4;
    const QDeadlineTimer untilDecode(30s);
    while (!holdsMappingOfAbout(filter.pid(), pictureBytes)) {
        ASSERT_TRUE(filter.isRunning()) << "the program ended before the decode";
        ASSERT_FALSE(untilDecode.hasExpired()) << "the decode was not seen";
        QThread::msleep(1);
    }
    PrivateXServer::freeze();
    QElapsedTimer sinceFrozen;
    sinceFrozen.start();
    FilterExit exit;
    try {
        exit = filter.waitForExit(QDeadlineTimer(20s));
    } catch (const std::runtime_error &error) {
        PrivateXServer::thaw();
        FAIL() << error.what() << ": still waiting for the window system " << sinceFrozen.elapsed() << " ms on";
    }
    PrivateXServer::thaw();

    EXPECT_TRUE(reportedFailure(exit, QStringLiteral("vorlix: cannot read '%1': ").arg(folder.path()),
                                {QStringLiteral("the file is damaged or cut short")}));
    EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
    RecordProperty("ended_after_ms", int(sinceFrozen.elapsed()));
}

} // namespace
