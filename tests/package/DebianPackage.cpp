// SPDX-License-Identifier: GPL-3.0-or-later
#include "DebianPackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace {

// A whole build on two cores, with the rest of the test run beside it, takes minutes.
constexpr int BuildSeconds = 40 * 60;
// dpkg may be busy with another installation.
const QString WaitForTheLock = QStringLiteral("DPkg::Lock::Timeout=300");

CommandRun apt(const QStringList &arguments)
{
    CommandOptions options;
    options.environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    // The lock wait of 300 seconds fits inside this limit, so even the longest wait leaves apt-get
    // 300 seconds to do its work.
    options.timeoutSeconds = 600;
    return runCommand(QStringLiteral("apt-get"),
                      QStringList{QStringLiteral("-y"), QStringLiteral("-o"), WaitForTheLock} + arguments, options);
}

QString onlyFile(const QString &folder, const QString &pattern)
{
    // Counts the matches so that none and several both give an empty path; callers then see a
    // missing package instead of an arbitrary one of several.
    const QStringList found = QDir(folder).entryList({pattern}, QDir::Files);
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

} // namespace

const DebianPackage &DebianPackage::built()
{
    // The first caller pays for the whole build; later calls get the same object. It lives until
    // the program exits, and its temporary folder with the results as long.
    static const DebianPackage package;
    return package;
}

DebianPackage::DebianPackage()
{
    const QString source = QStringLiteral(VORLIX_SOURCE_DIR);
    if (::geteuid() != 0) {
        m_unavailable = QStringLiteral("needs root, to install the package with apt");
        return;
    }
    if (!QFileInfo::exists(source + QStringLiteral("/.git"))) {
        m_unavailable = QStringLiteral("the source tree is not a git clone, which the package is built from");
        return;
    }
    if (installed()) {
        m_unavailable = QStringLiteral("a vorlix package is already installed, which this test would replace and "
                                       "purge; remove it first (apt-get purge vorlix)");
        return;
    }
    // dpkg-buildpackage writes its results into the folder above the source tree. With the clone
    // one level down in m_top, they land in m_top itself, where debPath() and changesPath() look.
    const QString clone = m_top.filePath(QStringLiteral("vorlix"));
    m_build = runCommand(
        QStringLiteral("git"),
        {QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--no-hardlinks"), source, clone});
    // m_build still holds the clone's run here, so a failed clone shows through build() as a
    // failed build, and m_buildSeconds stays 0.
    if (!m_build.succeeded())
        return;

    CommandOptions options;
    options.workingFolder = clone;
    options.environment.insert(QStringLiteral("DEB_BUILD_OPTIONS"),
                               QStringLiteral("nocheck parallel=%1").arg(QThread::idealThreadCount()));
    options.timeoutSeconds = BuildSeconds;
    QElapsedTimer clock;
    clock.start();
    m_build = runCommand(
        QStringLiteral("dpkg-buildpackage"),
        {QStringLiteral("-us"), QStringLiteral("-uc"), QStringLiteral("-b"), QStringLiteral("-Pnocheck")}, options);
    m_buildSeconds = double(clock.elapsed()) / 1000;
}

QString DebianPackage::debPath() const
{
    // The underscore right after the name keeps out a package such as vorlix-dbgsym_1.0_amd64.deb,
    // which would otherwise make a second match and so an empty path.
    return onlyFile(m_top.path(), QStringLiteral("vorlix_*.deb"));
}

QString DebianPackage::changesPath() const
{
    return onlyFile(m_top.path(), QStringLiteral("vorlix_*.changes"));
}

QString DebianPackage::field(const QString &field) const
{
    return runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), debPath(), field})
        .standardOutput.trimmed();
}

QStringList DebianPackage::contents() const
{
    // "drwxr-xr-x root/root 0 2026-12-25 18:00 ./usr/bin/": the path is the last word.
    QStringList paths;
    const QString listing
        = runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), debPath()}).standardOutput;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // For a line ending in ./usr/bin/vorlix the last word loses its dot and becomes
        // /usr/bin/vorlix. The entry ./ becomes /, the root folder, and is left out below.
        const QString path = line.section(QLatin1Char(' '), -1).mid(1);
        if (path != QLatin1String("/"))
            paths << path;
    }
    return paths;
}

CommandRun DebianPackage::install() const
{
    return apt({QStringLiteral("install"), QStringLiteral("--no-install-recommends"), debPath()});
}

CommandRun DebianPackage::purge() const
{
    return apt({QStringLiteral("purge"), QStringLiteral("vorlix")});
}

bool DebianPackage::installed() const
{
    const CommandRun query = runCommand(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("--show"), QStringLiteral("--showformat=${db:Status-Status}"), QStringLiteral("vorlix")});
    // dpkg-query fails for a name it does not know. A package that was removed but not purged has
    // the status config-files and so counts as installed. The format has no newline, so the output
    // compares exactly.
    return query.standardOutput != QLatin1String("not-installed") && query.succeeded();
}
