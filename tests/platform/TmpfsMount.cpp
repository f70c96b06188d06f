// SPDX-License-Identifier: GPL-3.0-or-later
#include "TmpfsMount.h"

#include <QProcess>

namespace {
// Runs the system's mount and umount programs to put a tmpfs over a folder and take it away again.
// Each run must exit with code zero within 30 seconds, and its errors pass through to the test's
// standard error. The constructor's result decides whether remounting and unmounting are tried at
// all.
bool succeeds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

TmpfsMount::TmpfsMount(const QString &folder, const QString &options)
    : m_folder(folder)
{
    m_mounted = succeeds(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                          QStringLiteral("tmpfs"), folder});
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        succeeds(QStringLiteral("umount"), {m_folder});
}

bool TmpfsMount::remountReadOnly()
{
    return m_mounted
        && succeeds(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}
