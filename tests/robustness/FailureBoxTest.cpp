// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "SpawnedFilter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>

#include <signal.h>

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

// The image plug-ins the program has mapped once its window whose title matches is up,
// on a folder holding contents as its picture; the program is then ended.
QStringList plugInsOnceUp(const QByteArray &contents, const QString &titlePattern)
{
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder("picture.png", contents);
    if (!folder.ready())
        return {QStringLiteral("(the picture's folder could not be made)")};
    SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder());
    filter.waitForWindow(titlePattern, deadline);
    const QStringList plugIns = imagePlugInsMapped(filter.pid());
    filter.sendSignal(SIGTERM);
    filter.waitForExit(deadline);
    return plugIns;
}

// The box is shown when memory may just have run out. Its standard OK button read the
// theme's icon through a probe of every image plug-in installed, which loaded them all
// with their libraries (5.5 MiB of addresses on a plain Debian) at that very moment.
// The box now brings none beyond those the program has loaded when its dialog is up.
TEST_F(FailureBox, ShowsWithoutLoadingTheImagePlugIns)
{
    const QByteArray png = encodedAs(distinctPicture(61, 47), "png");
    const QStringList withTheDialog = plugInsOnceUp(png, QStringLiteral("^Vorlix\\.\\.\\.$"));
    QStringList broughtByTheBox;
    for (const QString &plugIn : plugInsOnceUp(png.left(png.size() / 2), QStringLiteral("^Vorlix$")))
        if (!withTheDialog.contains(plugIn))
            broughtByTheBox.append(plugIn);
    EXPECT_EQ(broughtByTheBox.join(QLatin1Char(' ')).toStdString(), "") << "image plug-ins the failure box loaded";
}

} // namespace
