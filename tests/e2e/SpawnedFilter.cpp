// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpawnedFilter.h"

#include "ProgramOnDisplay.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the program as a child process, watches it through waitpid and /proc, and gathers its
// output from temporary files. The constructor prepares files, pipe, arguments and environment in
// the parent, which leaves the child only ids, limits and descriptors to set before execve. An end
// can be collected from the system just once, so isRunning() and stop() record it in m_waitStatus
// and m_ended, which the other methods rely on. waitForExit() polls until then and turns the
// status into a FilterExit.
constexpr uid_t NobodyId = 65534;
constexpr int PollMilliseconds = 50;

constexpr QFileDevice::Permissions ReadByAll
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
// On a folder the execute bit is the right to enter it; reading alone would not let nobody open
// the files inside.
constexpr QFileDevice::Permissions EnteredByAll = ReadByAll | QFileDevice::ExeOwner | QFileDevice::ExeOther;

// The files of the settings folder, copied into a folder that everyone may read: the
// reference font's sit in the source tree, which nobody cannot enter when a folder
// above it is closed, such as root's home. Without them the dialog comes up in another
// font, and the steps click beside its buttons. The copy's path, or empty on failure.
QString settingsNobodyCanRead(const QString &settings, const QTemporaryDir &into)
{
    // A QTemporaryDir starts out open to its owner alone, so it has to be widened first.
    if (!into.isValid() || !QFile::setPermissions(into.path(), EnteredByAll))
        return {};
    const QDir from(settings);
    for (const QString &name : from.entryList(QDir::Files)) {
        const QString copy = into.filePath(name);
        if (!QFile::copy(from.filePath(name), copy) || !QFile::setPermissions(copy, ReadByAll))
            return {};
    }
    return into.path();
}

// Later steps win: the display settings come first, then the removals for a run without display,
// then the caller's entries. The copy for nobody comes last, so it is made from whichever settings
// folder the caller's entries left in place.
QList<QByteArray> environmentFor(const SpawnedFilter::Start &start, SpawnedFilter::User user,
                                 std::optional<QTemporaryDir> &settingsForNobody)
{
    QProcessEnvironment environment = displayEnvironment();
    if (start.withoutDisplay) {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
    }
    for (const QByteArray &entry : start.environment) {
        // Split at the first '=' only: "A=b=c" sets A to "b=c", while "A=" removes A altogether.
        const QString name = QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
        const QString value = QString::fromLocal8Bit(entry.mid(entry.indexOf('=') + 1));
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    if (user == SpawnedFilter::User::Nobody) {
        const QString settings = QStringLiteral("XDG_CONFIG_HOME");
        const QString copy = settingsNobodyCanRead(environment.value(settings), settingsForNobody.emplace());
        if (copy.isEmpty())
            throw std::runtime_error("cannot copy the desktop settings where nobody can read them");
        environment.insert(settings, copy);
    }
    QList<QByteArray> entries;
    for (const QString &entry : environment.toStringList())
        entries << QFile::encodeName(entry);
    return entries;
}

void limit(int resource, qint64 bytes)
{
    // Zero or less keeps the limit inherited from the test process.
    if (bytes <= 0)
        return;
    const rlimit value{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(resource, &value);
}

// The pointers lead into the strings' own buffers, so the list must outlive the vector and stay
// unchanged until execve has used them.
std::vector<char *> nullTerminated(QList<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A size line of the process's status ("VmSize:", "VmPeak:") in bytes, or -1.
qint64 statusSize(pid_t pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel counts in kB: "VmSize: 2048 kB" leaves "2048 kB" after the field, then 2048, and
    // returns 2097152.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

SpawnedFilter::SpawnedFilter(const QString &program, const QList<QByteArray> &arguments, User user,
                             const QString &workingFolder, const Start &start)
{
    if (!m_standardError.open() || !m_standardOutput.open())
        throw std::runtime_error("cannot make files for the program's standard error and output");
    // O_CLOEXEC keeps both original ends out of the program. If it inherited the write end, it
    // would itself hold its input open and never see the end of it.
    if (start.standardInputFromPipe && ::pipe2(m_inputPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for the program's standard input");
    QList<QByteArray> argumentBytes = QList<QByteArray>{QFile::encodeName(program)} + arguments;
    QList<QByteArray> environmentBytes = environmentFor(start, user, m_settingsForNobody);
    const std::vector<char *> argv = nullTerminated(argumentBytes);
    const std::vector<char *> envp = nullTerminated(environmentBytes);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const int errorFd = m_standardError.handle();
    const int outputFd = m_standardOutput.handle();
    const int inputFd = m_inputPipe[0];

    // Between fork and exec only system calls: the test process may run other threads.
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot fork");
    if (m_pid == 0) {
        // The groups go first, because setuid gives up the right to change them. If one step
        // fails, the child exits with 127 rather than run as the wrong user.
        const bool dropped = user == User::Caller
            || (::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0);
        limit(RLIMIT_STACK, start.stack);
        limit(RLIMIT_AS, start.addressSpace);
        // A program that ends by a crash signal leaves no core in the folder under test.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // dup2 clears close-on-exec on the new descriptor, so the three standard streams survive
        // execve. A negative inputFd means no pipe was asked for, and standard input stays the
        // test's own.
        if (dropped && ::dup2(errorFd, STDERR_FILENO) >= 0 && ::dup2(outputFd, STDOUT_FILENO) >= 0
            && (inputFd < 0 || ::dup2(inputFd, STDIN_FILENO) >= 0)
            && (folder.isEmpty() || ::chdir(folder.constData()) == 0))
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

SpawnedFilter::~SpawnedFilter()
{
    // SIGKILL ends even a stopped program, and the wait keeps it from lingering as a zombie. Once
    // the end has been collected the pid may belong to another process, so it must not be
    // signalled.
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (const int fd : m_inputPipe)
        if (fd >= 0)
            ::close(fd);
}

qint64 SpawnedFilter::addressSpace() const
{
    return statusSize(m_pid, "VmSize:");
}

qint64 SpawnedFilter::peakAddressSpace() const
{
    return statusSize(m_pid, "VmPeak:");
}

bool SpawnedFilter::hasThreadNamed(const QByteArray &name) const
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
    // Each thread has a folder here named by its id. One that ends during the loop just fails to
    // open and is passed over. The kernel cuts thread names to 15 bytes, so a longer name never
    // matches.
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
}

void SpawnedFilter::limitAddressSpace(qint64 bytes) const
{
    // Acts on the program while it runs: what it has already mapped stays, and only further growth
    // fails.
    const rlimit value{rlim_t(bytes), rlim_t(bytes)};
    if (::prlimit(m_pid, RLIMIT_AS, &value, nullptr) != 0)
        throw std::runtime_error("cannot limit the program's address space");
}

void SpawnedFilter::sendSignal(int number)
{
    if (!m_ended && ::kill(m_pid, number) != 0)
        throw std::runtime_error("cannot send the program a signal");
    // Forgetting the stop lets the next stop() send SIGSTOP again instead of returning at once.
    if (number == SIGCONT)
        m_stopped = false;
}

QString SpawnedFilter::standardOutput()
{
    // Rewinding makes each call return the whole output, not just what came since the last one.
    m_standardOutput.seek(0);
    return QString::fromLocal8Bit(m_standardOutput.readAll());
}

bool SpawnedFilter::stop()
{
    if (!isRunning())
        return false;
    if (m_stopped)
        return true;
    sendSignal(SIGSTOP);
    int status = 0;
    // SIGSTOP takes effect some time after kill returns, so wait until the system reports the
    // stop. WUNTRACED makes waitpid report stops as well as ends.
    while (::waitpid(m_pid, &status, WUNTRACED) < 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the program to stop");
    if (WIFSTOPPED(status)) {
        m_stopped = true;
        return true;
    }
    // The program ended before the signal could stop it. This wait has used up its exit status, so
    // it is kept here for waitForExit().
    m_waitStatus = status;
    m_ended = true;
    return false;
}

bool SpawnedFilter::isRunning()
{
    // WNOHANG returns 0 at once while the program lives. A stopped program counts as running,
    // since stops are not asked for here.
    if (!m_ended && ::waitpid(m_pid, &m_waitStatus, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

XWindow SpawnedFilter::waitForWindow(const QString &titlePattern, QDeadlineTimer deadline)
{
    // The errors are read only after isRunning() has turned false, as standardError() requires.
    return waitForWindowOf(
        m_pid, titlePattern, deadline, [this] { return isRunning(); }, [this] { return standardError(); });
}

XWindow SpawnedFilter::waitForDialog(QDeadlineTimer deadline)
{
    // The escaped dots and anchors match the title "Vorlix..." alone, not a message box titled
    // "Vorlix".
    return waitForWindow(QStringLiteral("^Vorlix\\.\\.\\.$"), deadline);
}

FilterExit SpawnedFilter::waitForExit(QDeadlineTimer deadline)
{
    while (isRunning()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the program was still running at the deadline");
        QThread::msleep(PollMilliseconds / 5);
    }
    // Exit status 1 gives {true, 1, 0}; death by SIGKILL gives {false, -1, 9}.
    return {WIFEXITED(m_waitStatus), WIFEXITED(m_waitStatus) ? WEXITSTATUS(m_waitStatus) : -1,
            WIFSIGNALED(m_waitStatus) ? WTERMSIG(m_waitStatus) : 0, standardError(), standardOutput()};
}

QString SpawnedFilter::standardError()
{
    // Read once the program has ended: it shares the file's offset while it runs.
    m_standardError.seek(0);
    return QString::fromLocal8Bit(m_standardError.readAll());
}
