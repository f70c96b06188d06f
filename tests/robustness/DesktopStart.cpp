// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopStart.h"

#include "DesktopEntry.h"

#include <QFile>

#include <stdexcept>

QList<QByteArray> callingProgramStartFor(const QString &home)
{
    // XDG_DATA_HOME= removes it: the data folder is the default one in home.
    return {"HOME=" + QFile::encodeName(home), "XDG_DATA_HOME="};
}

QList<QByteArray> desktopStartFor(const QString &home)
{
    const DesktopEntry entry = DesktopEntry::read(QStringLiteral(VORLIX_DESKTOP_ENTRY));
    const QStringList command = entry.commandFor(QStringLiteral("picture.png"));
    const qsizetype program = DesktopEntry::programAt(command);
    // value() gives an empty string for an index out of range, so a command without the program
    // ends in this exception too.
    if (command.value(program) != QLatin1String("vorlix"))
        throw std::runtime_error("the desktop entry's Exec line does not start vorlix");
    QList<QByteArray> environment = callingProgramStartFor(home);
    // The settings lie between the first word and the program: in "env A=1 B=2 vorlix picture.png"
    // the program is at 3, and mid(1, 2) takes A=1 and B=2.
    for (const QString &setting : command.mid(1, program - 1))
        environment << setting.toLocal8Bit();
    return environment;
}

QString homeTrashOf(const QString &home)
{
    // This is the default data folder's Trash, which holds only while XDG_DATA_HOME is unset, as
    // callingProgramStartFor leaves it.
    return home + QStringLiteral("/.local/share/Trash");
}
