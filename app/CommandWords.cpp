#include "CommandWords.h"

#include "Translation.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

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
    QCoreApplication application(qtArgc, argv);
    installTranslation();
    const QString text = word == CommandWord::Version
        ? QCoreApplication::translate("vorlix", "vorlix %1\n").arg(QStringLiteral(VORLIX_VERSION))
        : QCoreApplication::translate("vorlix",
                                      "Usage: vorlix PICTURE\n"
                                      "Shows a small dialog to swirl PICTURE about its centre. OK writes the swirled\n"
                                      "picture over the same file; Cancel leaves the file as it was.\n"
                                      "Reads BMP, PNG, JPEG, GIF, TIFF and WebP. The whole command text is the path.\n"
                                      "  -h, --help  show this text\n"
                                      "  --version   show the version\n");
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
