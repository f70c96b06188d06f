// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramCopy.h"

#include <QDir>
#include <QFile>

namespace {

// Builds a runnable copy of the program and its codec modules under a given folder. The
// constructor works out both places from the build's relative path, makes the folders, then copies
// the program and each matching module. The first failure ends it early with ready() still false,
// so callers check that before they use the paths.
constexpr QFile::Permissions Everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

bool copiedForEveryone(const QString &from, const QString &to)
{
    // QFile::copy never overwrites, so copying twice into one folder fails.
    return QFile::copy(from, to) && QFile::setPermissions(to, Everyone);
}

bool madeForEveryone(const QString &folder)
{
    return QDir().mkpath(folder) && QFile::setPermissions(folder, Everyone);
}

} // namespace

ProgramCopy::ProgramCopy(const QString &folder)
{
    // As deep in the folder as the path to the modules climbs out of the program's own.
    const QString relative = QStringLiteral(VORLIX_MODULES_FROM_PROGRAM);
    QString programFolder = folder;
    // Each ".." earns one level: "../lib" gives folder/program and folder/lib, "../../lib" gives
    // folder/program/program and folder/lib. Without the extra depth the modules would land
    // outside the folder.
    for (const QString &step : relative.split(QLatin1Char('/'))) {
        if (step == QLatin1String(".."))
            programFolder += QStringLiteral("/program");
    }
    m_program = programFolder + QStringLiteral("/vorlix");
    m_modules = QDir::cleanPath(programFolder + QLatin1Char('/') + relative);
    if (!madeForEveryone(programFolder) || !madeForEveryone(m_modules)
        || !copiedForEveryone(QStringLiteral(VORLIX_PROGRAM), m_program))
        return;
    const QDir built(QStringLiteral(VORLIX_BUILT_MODULES));
    for (const QString &name : built.entryList({QStringLiteral("vorlix-codec-*.so")}, QDir::Files)) {
        if (!copiedForEveryone(built.filePath(name), m_modules + QLatin1Char('/') + name))
            return;
    }
    m_ready = true;
}

QString ProgramCopy::module(const QString &format) const
{
    return m_modules + QStringLiteral("/vorlix-codec-%1.so").arg(format);
}
