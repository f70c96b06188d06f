// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchMount.h"

#include <QFile>
#include <QProcess>

namespace {
// Runs a program to its end and tells whether it exited normally with code 0. One that cannot
// start, crashes or is still running after 30 seconds counts as failed.
bool succeeds(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // The program's own error text goes to the test's standard error, since callers get only true
    // or false.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

// A file system in memory has no device behind it, so the type also stands as the source that
// mount expects.
ScratchMount::ScratchMount(const QString &folder, const QString &options, const QString &type)
    : ScratchMount(folder, options, type, type)
{ }

ScratchMount::ScratchMount(const QString &folder, const QString &options, const QString &type, const QString &source)
    : m_folder(folder)
{
    // A failed mount throws nothing: the object still exists, with mounted() false.
    m_mounted = succeeds(QStringLiteral("mount"),
                         {QStringLiteral("-t"), type, QStringLiteral("-o"), options, source, folder});
}

std::unique_ptr<ScratchMount> ScratchMount::exfatImage(const QString &folder, const QString &image)
{
    // Opening creates the image or empties an old one, then it grows to 16 << 20 = 16777216 bytes
    // before being formatted. If a step fails, the later ones are skipped and the caller gets an
    // unmounted object, not null.
    if (!QFile(image).open(QIODevice::WriteOnly) || !QFile::resize(image, 16 << 20)
        || !succeeds(QStringLiteral("mkfs.exfat"), {image}))
        return std::unique_ptr<ScratchMount>(new ScratchMount(folder));
    // The loop device goes again with the unmount.
    return std::unique_ptr<ScratchMount>(
        new ScratchMount(folder, QStringLiteral("loop"), QStringLiteral("exfat-fuse"), image));
}

ScratchMount::ScratchMount(const QString &folder)
    : m_folder(folder)
{ }

ScratchMount::~ScratchMount()
{
    // Without a mount of its own there is nothing to undo. A remount to read-only leaves m_mounted
    // set, so that is unmounted here too.
    if (m_mounted)
        succeeds(QStringLiteral("umount"), {m_folder});
}

bool ScratchMount::remountReadOnly()
{
    return m_mounted
        && succeeds(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}
