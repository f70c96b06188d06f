// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "SpawnedFilter.h"
#include "UserSteps.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The file names of the libraries the process has mapped from Qt's image plug-in folder.
QStringList imagePlugInsMapped(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(the process's mappings cannot be read)")};
    QSet<QString> plugIns;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.contains(QLatin1String("/imageformats/")))
            plugIns.insert(QFileInfo(path).fileName());
    }
    return plugIns.values();
}

class FailureBox : public OnDisplay<::testing::Test>
{ };

// The box is shown when memory may just have run out. Its standard OK button read the
// theme's icon through a probe of every image plug-in installed, which loaded them all
// with their libraries (5.5 MiB of addresses on a plain Debian) at that very moment.
TEST_F(FailureBox, ShowsWithoutLoadingTheImagePlugIns)
{
    const QDeadlineTimer deadline(30s);
    const QByteArray png = encodedAs(distinctPicture(61, 47), "png");
    const PictureFolder folder("picture.png", png.left(png.size() / 2));
    ASSERT_TRUE(folder.ready());
    SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder());
    const XWindow box = filter.waitForWindow(QStringLiteral("^Vorlix$"), deadline);
    EXPECT_EQ(imagePlugInsMapped(filter.pid()).join(QLatin1Char(' ')).toStdString(), "")
        << "image plug-ins mapped once the box is up";
    box.pressKeys({QStringLiteral("Return")}, deadline);
    const FilterExit exit = filter.waitForExit(deadline);
    EXPECT_TRUE(exit.exitedNormally && exit.status == 1) << "the box's OK ends the program with the failure's status";
}

} // namespace
