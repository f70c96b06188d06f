// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleFolder.h"

#include <QDir>
#include <QFileInfo>

QString moduleFolder()
{
    // The link the kernel keeps to the executable, resolved: not argv[0], which the
    // caller chooses.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QLatin1Char('/')
                           + QLatin1String(VORLIX_MODULES_FROM_PROGRAM));
}
