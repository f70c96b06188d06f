#include "RunningFilter.h"

#include <QProcessEnvironment>

#include <stdexcept>

namespace {

// On the X display, whatever the caller's Qt settings: the tests' points are logical
// pixels, so the window must map them one to one to the screen.
QProcessEnvironment environmentFor(RunningFilter::Display display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display == RunningFilter::Display::WithoutDisplay)
        environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    return environment;
}

// Short enough that a program that has ended is noticed at once, long enough not to spin.
constexpr int PollMilliseconds = 50;

} // namespace

RunningFilter::RunningFilter(const QStringList &arguments, const QString &workingFolder, Display display)
{
    m_process.setProcessEnvironment(environmentFor(display));
    m_process.setWorkingDirectory(workingFolder);
    m_process.start(QStringLiteral(VORLIX_PROGRAM), arguments);
    if (!m_process.waitForStarted())
        throw std::runtime_error("cannot start " VORLIX_PROGRAM);
}

RunningFilter::~RunningFilter()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

XWindow RunningFilter::waitForWindow(const QString &titlePattern, QDeadlineTimer deadline)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(m_process.processId()),
                  QStringLiteral("--name"), titlePattern});
    if (!search.waitForStarted())
        throw std::runtime_error("cannot start xdotool (is it installed?)");
    const auto giveUp = [&search, &titlePattern](const std::string &why) {
        search.kill();
        search.waitForFinished();
        return std::runtime_error("no window '" + titlePattern.toStdString() + "': " + why);
    };
    while (!search.waitForFinished(PollMilliseconds)) {
        if (m_process.waitForFinished(PollMilliseconds) || m_process.state() == QProcess::NotRunning)
            throw giveUp("the program ended first; its errors: "
                         + m_process.readAllStandardError().toStdString());
        if (deadline.hasExpired())
            throw giveUp("it did not appear in time");
    }
    const QString firstWindow = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    bool isNumber = false;
    const quint64 id = firstWindow.toULongLong(&isNumber);
    if (!isNumber)
        throw std::runtime_error("xdotool search printed no window id: " + search.readAllStandardError().toStdString());
    return XWindow(id);
}

XWindow RunningFilter::waitForDialog(QDeadlineTimer deadline)
{
    return waitForWindow(QStringLiteral("^Vorlix\\.\\.\\.$"), deadline);
}

bool RunningFilter::isRunning()
{
    m_process.waitForFinished(0);
    return m_process.state() != QProcess::NotRunning;
}

FilterExit RunningFilter::waitForExit(QDeadlineTimer deadline)
{
    // false both on a timeout and when it had already ended: the state tells which.
    m_process.waitForFinished(int(deadline.remainingTime()));
    if (m_process.state() != QProcess::NotRunning)
        throw std::runtime_error("the program was still running at the deadline");
    return {m_process.exitStatus() == QProcess::NormalExit, m_process.exitCode(),
            QString::fromLocal8Bit(m_process.readAllStandardError())};
}
