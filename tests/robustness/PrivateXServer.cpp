// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateXServer.h"

#include <QDeadlineTimer>

#include <stdexcept>

#include <signal.h>

// Runs an Xvfb process for the test run and publishes its display through the environment.
// s_running is set only once a display number has arrived, and the static calls reach the process
// through it.
PrivateXServer *PrivateXServer::s_running = nullptr;

void PrivateXServer::SetUp()
{
    // The server writes its display number to standard output once it takes clients.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number may come in pieces, so only the newline shows it is whole; the one deadline
    // covers all the reads.
    while (!number.contains('\n') && !deadline.hasExpired() && m_server.waitForReadyRead(int(deadline.remainingTime())))
        number += m_server.readAllStandardOutput();
    if (!number.contains('\n')) {
        // With DISPLAY unset, rows that check it skip instead of using the user's own display.
        qunsetenv("DISPLAY");
        return;
    }
    // Output of "99\n" becomes ":99".
    qputenv("DISPLAY", ':' + number.trimmed());
    qunsetenv("WAYLAND_DISPLAY");
    s_running = this;
}

void PrivateXServer::TearDown()
{
    s_running = nullptr;
    m_server.terminate();
    m_server.waitForFinished(5000);
}

void PrivateXServer::freeze()
{
    if (s_running == nullptr || ::kill(pid_t(s_running->m_server.processId()), SIGSTOP) != 0)
        throw std::runtime_error("cannot stop the X server");
}

void PrivateXServer::thaw()
{
    if (s_running != nullptr)
        ::kill(pid_t(s_running->m_server.processId()), SIGCONT);
}

void PrivateXServer::end()
{
    if (s_running == nullptr)
        throw std::runtime_error("there is no X server of this test program's own to end");
    // s_running stays set after the kill, so that restart() still finds the object.
    s_running->m_server.kill();
    if (!s_running->m_server.waitForFinished(5000))
        throw std::runtime_error("the X server did not end");
}

void PrivateXServer::restart()
{
    // Copied first, because TearDown() clears s_running.
    PrivateXServer *server = s_running;
    if (server == nullptr)
        return;
    server->TearDown();
    server->SetUp();
}
