// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// How a command ended.
struct CommandRun
{
    bool inTime = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;

    bool succeeded() const { return inTime && exitCode == 0; }
    // Both streams, for a failure's message.
    std::string said() const { return (standardOutput + standardError).toStdString(); }
};

struct CommandOptions
{
    QString workingFolder{};
    // Added to the caller's environment.
    QMap<QString, QString> environment{};
    int timeoutSeconds = 120;
};

// Runs program with arguments to its end, killing it at the timeout.
CommandRun runCommand(const QString &program, const QStringList &arguments, const CommandOptions &options = {});
