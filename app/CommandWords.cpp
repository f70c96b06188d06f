// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandWords.h"

#include "Translation.h"
#include "UsageText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

// Tells a help or version request from a picture's path by exact match and answers it on standard
// output; main returns that answer's status before any dialog is built.
CommandWord commandWord(const QString &commandLine)
{
    if (QFileInfo::exists(commandLine))
        return CommandWord::None;
    if (commandLine == QLatin1String("--help") || commandLine == QLatin1String("-h"))
        return CommandWord::Help;
    if (commandLine == QLatin1String("--version"))
        return CommandWord::Version;
    return CommandWord::None;
}

int printCommandWord(CommandWord word, char **argv)
{
    // As for the dialog, Qt sees no arguments of the command.
    int qtArgc = 1;
    // Must exist before installTranslation(), which makes it the translator's parent.
    QCoreApplication application(qtArgc, argv);
    installTranslation();
    const QString text = word == CommandWord::Version
        ? QCoreApplication::translate("vorlix", "vorlix %1\n").arg(QStringLiteral(VORLIX_VERSION))
        : usageText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // The text may still be buffered, so a failed write can show only here, as status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
