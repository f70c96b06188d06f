#include "DesktopEntry.h"

#include <QFile>
#include <QTextStream>

DesktopEntry DesktopEntry::read(const QString &path)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream lines(&file);
    bool inMainGroup = false;
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inMainGroup && equals > 0 && !line.startsWith(QLatin1Char('#')))
            entry.m_keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

QStringList DesktopEntry::commandFor(const QString &file) const
{
    QStringList command;
    for (const QString &word : value(QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("%f"))
            command << file;
        else if (word.contains(QLatin1Char('%')) || word.contains(QLatin1Char('"')))
            return {};
        else
            command << word;
    }
    return command;
}
