// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The keys of one group of a desktop entry or a file manager's action file, read the
// way a launcher reads them, so a test can start the program exactly as a file
// manager does.
class DesktopEntry
{
public:
    // An entry with no keys when the file cannot be read.
    static DesktopEntry read(const QString &path, const QString &group = QStringLiteral("Desktop Entry"));

    QString value(const QString &key) const { return m_keys.value(key); }

    // The Exec line as program and arguments with %f (or %F, for one selected file)
    // replaced by file, which stays one argument whatever it contains. Our entries need
    // no quoting, so none is undone: an Exec line that uses quotes or another field code
    // gives an empty list.
    QStringList commandFor(const QString &file) const;

    // Where the program stands in such a command: first, or after `env` and the
    // settings it makes for the program.
    static qsizetype programAt(const QStringList &command);

private:
    QMap<QString, QString> m_keys;
};
