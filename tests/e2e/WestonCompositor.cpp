// SPDX-License-Identifier: GPL-3.0-or-later
#include "WestonCompositor.h"

#include "Xdotool.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <stdexcept>

namespace {
// Runs weston as a child process inside the X display and gives tests the window to type into and
// the environment to connect with. The constructor starts it in a private folder, waits for the
// socket file and then searches for the X window, throwing if either is late. clientEnvironment
// names the same folder and socket, and the destructor stops the process.
const QString SocketName = QStringLiteral("vorlix-test");
constexpr int PollMilliseconds = 50;
} // namespace

WestonCompositor::WestonCompositor(QDeadlineTimer deadline)
{
    // The Wayland library refuses a runtime folder that others may enter.
    if (!m_runtime.isValid()
        || !QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("cannot make a private runtime folder");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_weston.setProcessEnvironment(environment);
    m_weston.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_weston.start(QStringLiteral("weston"),
                   {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                    QStringLiteral("--socket=") + SocketName, QStringLiteral("--width=640"),
                    QStringLiteral("--height=480"), QStringLiteral("--no-config"), QStringLiteral("--idle-time=0"),
                    QStringLiteral("--log=") + m_runtime.filePath(QStringLiteral("weston.log"))});
    if (!m_weston.waitForStarted())
        throw std::runtime_error("cannot start weston: is it installed?");

    // The socket file shows that clients can connect. waitForFinished doubles as the 50 ms pause
    // between looks, and its true result means that weston ended early.
    while (!QFileInfo(m_runtime.filePath(SocketName)).exists()) {
        if (m_weston.waitForFinished(PollMilliseconds) || deadline.hasExpired())
            throw std::runtime_error("weston did not open its socket");
    }
    for (;;) {
        try {
            // Each search may take 2 seconds (50 ms times 40). runXdotool throws when xdotool
            // fails, which it does while no window matches, so the catch below turns that into
            // another try.
            const QString found
                = runXdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("weston")},
                             QDeadlineTimer(PollMilliseconds * 40));
            bool isNumber = false;
            // xdotool prints one id a line; the first is taken. Empty output is no number, so the
            // loop goes on.
            const quint64 id = found.section(QLatin1Char('\n'), 0, 0).toULongLong(&isNumber);
            if (isNumber) {
                m_window = XWindow(id);
                return;
            }
        } catch (const std::runtime_error &) {
            // Not there yet.
        }
        if (deadline.hasExpired())
            throw std::runtime_error("weston's window did not appear");
        QThread::msleep(PollMilliseconds);
    }
}

WestonCompositor::~WestonCompositor()
{
    // A polite end first, then after 5 seconds a forced one, waited for so that no running process
    // is left to QProcess's destructor.
    m_weston.terminate();
    if (!m_weston.waitForFinished(5000)) {
        m_weston.kill();
        m_weston.waitForFinished();
    }
}

QProcessEnvironment WestonCompositor::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY a client that cannot reach the socket fails instead of opening on X
    // unnoticed.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), SocketName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // In the sanitized run: whole stacks, through the system libraries that have no
    // frame pointers, so that scripts/lsan.supp tells their leaks by Qt's Wayland frames.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral(":fast_unwind_on_malloc=0"));
    return environment;
}
