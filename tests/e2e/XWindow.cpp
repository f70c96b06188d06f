// SPDX-License-Identifier: GPL-3.0-or-later
#include "XWindow.h"

#include "Xdotool.h"

#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

void XWindow::pressKeys(const QStringList &keys, QDeadlineTimer deadline) const
{
    // There is no window manager under Xvfb: the focus is set directly rather than by
    // activating the window. The keys then go through the keyboard to the window
    // holding the focus, as a user's do: keys sent to a named window are delivered as
    // synthetic events, and a window that a press closes (a message box's Return)
    // would fail the release.
    runXdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), idText(), QStringLiteral("key")}
                   + keys,
               deadline);
}

void XWindow::click(QPoint point, QDeadlineTimer deadline) const
{
    runXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), idText(), QString::number(point.x()),
                QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")},
               deadline);
}

QImage XWindow::grab(QDeadlineTimer deadline) const
{
    const QTemporaryDir folder;
    const QString shotPath = folder.filePath(QStringLiteral("window.png"));
    QProcess grabber;
    grabber.start(QStringLiteral(GRAB_WINDOW_PROGRAM), {idText(), shotPath});
    const bool finished = grabber.waitForFinished(int(deadline.remainingTime()));
    const QImage shot = finished && grabber.exitStatus() == QProcess::NormalExit && grabber.exitCode() == 0
        ? QImage(shotPath)
        : QImage();
    if (shot.isNull()) {
        grabber.kill();
        grabber.waitForFinished();
        throw std::runtime_error("grab_window " + idText().toStdString()
                                 + " failed: " + grabber.readAllStandardError().toStdString());
    }
    return shot;
}
