// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntry.h"

#include <QFile>
#include <QTextStream>

// Reads one group of an ini-style file into a key map, then splits its Exec value into a command
// in which programAt finds the program's index.
DesktopEntry DesktopEntry::read(const QString &path, const QString &group)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream lines(&file);
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        // Splitting at the first '=' keeps later ones in the value: Exec=env A=b gives the key
        // Exec and the value env A=b.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            entry.m_keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

QStringList DesktopEntry::commandFor(const QString &file) const
{
    QStringList command;
    for (const QString &word : value(QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Replaced after the split, so spaces in file cannot break it up; %f inside a longer word
        // empties the result.
        if (word == QLatin1String("%f") || word == QLatin1String("%F"))
            command << file;
        else if (word.contains(QLatin1Char('%')) || word.contains(QLatin1Char('"')))
            return {};
        else
            command << word;
    }
    return command;
}

qsizetype DesktopEntry::programAt(const QStringList &command)
{
    if (command.value(0) != QLatin1String("env"))
        return 0;
    // For env A=b prog this ends at 2; with nothing after the settings it equals the size, so
    // callers must check before indexing.
    qsizetype at = 1;
    while (at < command.size() && command[at].contains(QLatin1Char('=')))
        ++at;
    return at;
}
