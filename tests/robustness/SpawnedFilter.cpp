/*
 * Starts a program with fork and execve, so that its arguments stay exact bytes and the child can
 * change user before the program begins. Standard error goes to a temporary file that the parent
 * reads back. The parent follows the child by polling waitpid; the first success stores the wait
 * status and sets m_ended, which the exit result and the destructor rely on.
 */
#include "SpawnedFilter.h"

#include "ProgramOnDisplay.h"

#include <QFile>
#include <QThread>

#include <stdexcept>
#include <vector>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyId = 65534;
constexpr int PollMilliseconds = 50;

QList<QByteArray> environmentForDisplay()
{
    QList<QByteArray> entries;
    for (const QString &entry : displayEnvironment().toStringList())
        entries << QFile::encodeName(entry);
    return entries;
}

// The pointers borrow from strings, which must outlive them and stay unchanged until execve.
std::vector<char *> nullTerminated(QList<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

SpawnedFilter::SpawnedFilter(const QString &program, const QList<QByteArray> &arguments, User user,
                             const QString &workingFolder)
{
    if (!m_standardError.open())
        throw std::runtime_error("cannot make a file for the program's standard error");
    QList<QByteArray> argumentBytes = QList<QByteArray>{QFile::encodeName(program)} + arguments;
    QList<QByteArray> environmentBytes = environmentForDisplay();
    const std::vector<char *> argv = nullTerminated(argumentBytes);
    const std::vector<char *> envp = nullTerminated(environmentBytes);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const int errorFd = m_standardError.handle();

    // Between fork and exec only system calls: the test process may run other threads.
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot fork");
    if (m_pid == 0) {
        // Groups go first and the user last: after setuid the process may no longer change its
        // groups.
        const bool dropped = user == User::Caller
            || (::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0);
        // If any step fails, the program is not started and the child ends with 127.
        if (dropped && ::dup2(errorFd, STDERR_FILENO) >= 0 && (folder.isEmpty() || ::chdir(folder.constData()) == 0))
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

SpawnedFilter::~SpawnedFilter()
{
    // Once reaped, the process number may belong to another process, so it must not be signalled.
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool SpawnedFilter::isRunning()
{
    // WNOHANG returns 0 while the child runs. Success reaps it, so m_ended prevents a second wait.
    if (!m_ended && ::waitpid(m_pid, &m_waitStatus, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

XWindow SpawnedFilter::waitForWindow(const QString &titlePattern, QDeadlineTimer deadline)
{
    return waitForWindowOf(m_pid, titlePattern, deadline, [this] { return isRunning(); },
                           [this] { return standardError(); });
}

XWindow SpawnedFilter::waitForDialog(QDeadlineTimer deadline)
{
    return waitForWindow(QStringLiteral("^Vorlix\\.\\.\\.$"), deadline);
}

FilterExit SpawnedFilter::waitForExit(QDeadlineTimer deadline)
{
    while (isRunning()) {
        // Checked after isRunning, so a program that has ended is reported even past the deadline.
        if (deadline.hasExpired())
            throw std::runtime_error("the program was still running at the deadline");
        QThread::msleep(PollMilliseconds / 5);
    }
    // An exit with 127 gives true and 127; a death by SIGKILL gives false and -1.
    return {WIFEXITED(m_waitStatus), WIFEXITED(m_waitStatus) ? WEXITSTATUS(m_waitStatus) : -1, standardError()};
}

QString SpawnedFilter::standardError()
{
    // Read once the program has ended: it shares the file's offset while it runs.
    m_standardError.seek(0);
    return QString::fromLocal8Bit(m_standardError.readAll());
}
