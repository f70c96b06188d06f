// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchMount.h"

#include <QProcess>

namespace {
// Mounts and unmounts by running the system's mount and umount programs, whose errors go to the
// test's own standard error. A program that cannot start, crashes, exits non-zero or takes over 30
// seconds counts as failed. Remounting and unmounting happen only if the first mount succeeded.
bool succeeds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

ScratchMount::ScratchMount(const QString &folder, const QString &options, const QString &type)
    : m_folder(folder)
{
    m_mounted
        = succeeds(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"), options, type, folder});
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        succeeds(QStringLiteral("umount"), {m_folder});
}

bool ScratchMount::remountReadOnly()
{
    return m_mounted
        && succeeds(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}
