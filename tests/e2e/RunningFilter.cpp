#include "RunningFilter.h"

#include "ProgramOnDisplay.h"

#include <QProcessEnvironment>

#include <stdexcept>

namespace {

QProcessEnvironment environmentFor(RunningFilter::Display display)
{
    QProcessEnvironment environment = displayEnvironment();
    if (display == RunningFilter::Display::WithoutDisplay)
        environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

} // namespace

RunningFilter::RunningFilter(const QStringList &arguments, const QString &workingFolder, Display display)
    : RunningFilter(Program{QStringLiteral(VORLIX_PROGRAM)}, arguments, workingFolder, display)
{
}

RunningFilter::RunningFilter(const Program &program, const QStringList &arguments, const QString &workingFolder,
                             Display display)
{
    m_process.setProcessEnvironment(environmentFor(display));
    m_process.setWorkingDirectory(workingFolder);
    m_process.start(program.path, arguments);
    if (!m_process.waitForStarted())
        throw std::runtime_error("cannot start " + program.path.toStdString());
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
    return waitForWindowOf(m_process.processId(), titlePattern, deadline, [this] { return isRunning(); },
                           [this] { return QString::fromLocal8Bit(m_process.readAllStandardError()); });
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
            QString::fromLocal8Bit(m_process.readAllStandardError()),
            QString::fromLocal8Bit(m_process.readAllStandardOutput())};
}
