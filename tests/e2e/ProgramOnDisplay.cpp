// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramOnDisplay.h"

#include "Xdotool.h"

#include <QThread>

#include <stdexcept>

namespace {
// Short enough that a program that has ended is noticed at once, long enough not to spin.
constexpr int PollMilliseconds = 50;
} // namespace

QProcessEnvironment displayEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    // The dialog follows the desktop's font; the tests' points are those of the
    // reference font, which a KDE setting gives the program as a user would.
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("kde"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(VORLIX_REFERENCE_FONT_CONFIG));
    return environment;
}

XWindow waitForWindowOf(qint64 pid, const QString &titlePattern, QDeadlineTimer deadline,
                        const std::function<bool()> &isRunning, const std::function<QString()> &errorsSoFar)
{
    const QStringList search{QStringLiteral("search"),
                             QStringLiteral("--onlyvisible"),
                             QStringLiteral("--all"),
                             QStringLiteral("--pid"),
                             QString::number(pid),
                             QStringLiteral("--name"),
                             titlePattern};
    for (;;) {
        if (!isRunning())
            throw std::runtime_error("no window '" + titlePattern.toStdString()
                                     + "': the program ended first; its errors: " + errorsSoFar().toStdString());
        try {
            // Without --sync a search that finds nothing fails at once, so each try is short.
            const QString found = runXdotool(search, QDeadlineTimer(PollMilliseconds * 40));
            bool isNumber = false;
            const quint64 id = found.section(QLatin1Char('\n'), 0, 0).toULongLong(&isNumber);
            if (isNumber)
                return XWindow(id);
        } catch (const std::runtime_error &) {
            // Not there yet.
        }
        if (deadline.hasExpired())
            throw std::runtime_error("no window '" + titlePattern.toStdString() + "': it did not appear in time");
        QThread::msleep(PollMilliseconds);
    }
}
