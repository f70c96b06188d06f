// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunningFilter.h"

#include <QFile>

namespace {

// Turns the text arguments into file-name bytes and hands them to SpawnedFilter, which starts the
// program as the calling user.
QList<QByteArray> encoded(const QStringList &arguments)
{
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes << QFile::encodeName(argument);
    return bytes;
}

} // namespace

// Delegates to the constructor below with this build's own program, so both start it in the same
// way.
RunningFilter::RunningFilter(const QStringList &arguments, const QString &workingFolder, Display display)
    : RunningFilter(Program{QStringLiteral(VORLIX_PROGRAM)}, arguments, workingFolder, display)
{ }

RunningFilter::RunningFilter(const Program &program, const QStringList &arguments, const QString &workingFolder,
                             Display display)
    : SpawnedFilter(program.path, encoded(arguments), User::Caller, workingFolder,
                    {.withoutDisplay = display == Display::WithoutDisplay})
{ }
