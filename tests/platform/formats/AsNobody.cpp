// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsNobody.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

ToolRun runToolAsNobody(const QString &toolFolder, const QString &command, const QString &path)
{
    // The build folder may sit where nobody cannot reach, such as under /root.
    const QString tool = toolFolder + QStringLiteral("/picture_file_tool");
    if (!QFile::exists(tool) && !QFile::copy(QStringLiteral(PICTURE_FILE_TOOL), tool))
        return {};
    QFile::setPermissions(tool,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);

    QProcess process;
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                   tool, command, path});
    if (!process.waitForStarted() || !process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    ToolRun run{true, process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
    // setpriv itself failing (no such user, no permission to switch) is not the tool's answer.
    if (run.standardError.startsWith(QLatin1String("setpriv:")))
        run.started = false;
    return run;
}
