// SPDX-License-Identifier: GPL-3.0-or-later
#include "Xdotool.h"

#include <QProcess>

#include <stdexcept>

// Starts xdotool, waits for it within the deadline and turns each way of failing into an exception
// that quotes the whole command, so that callers only handle the trimmed output.
QString runXdotool(const QStringList &arguments, QDeadlineTimer deadline)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    const QString command = QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' '));
    if (!xdotool.waitForStarted())
        throw std::runtime_error(command.toStdString() + ": cannot start xdotool (is it installed?)");
    // An expired deadline gives 0 milliseconds here; one that never expires gives -1, which means
    // no limit.
    if (!xdotool.waitForFinished(int(deadline.remainingTime()))) {
        xdotool.kill();
        xdotool.waitForFinished();
        throw std::runtime_error(command.toStdString() + ": did not finish in time");
    }
    if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        throw std::runtime_error(command.toStdString() + ": failed: " + xdotool.readAllStandardError().toStdString());
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}
