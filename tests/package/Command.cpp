// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include <QProcess>

// Runs a program to its end or its timeout and gathers exit code and output in a CommandRun, so
// callers check one value for every kind of failure.
CommandRun runCommand(const QString &program, const QStringList &arguments, const CommandOptions &options)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto entry = options.environment.begin(); entry != options.environment.end(); ++entry)
        environment.insert(entry.key(), entry.value());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(options.workingFolder);
    // A command that reads its input meets the end at once instead of waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    CommandRun run;
    run.inTime = process.waitForFinished(options.timeoutSeconds * 1000);
    if (!run.inTime) {
        process.kill();
        // Waits for the killed process to be gone before its state and output are read.
        process.waitForFinished();
    }
    // Otherwise exitCode stays -1, as after a crash or a kill.
    if (process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart)
        run.exitCode = process.exitCode();
    run.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.error() == QProcess::FailedToStart)
        run.standardError += program + QStringLiteral(": cannot be started; is it installed (scripts/install-deps)?\n");
    return run;
}
