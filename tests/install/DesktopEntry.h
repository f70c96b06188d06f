#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The keys of a desktop entry's [Desktop Entry] group, read the way a launcher reads
// them, so a test can start the program exactly as a file manager's "Open With" does.
class DesktopEntry
{
public:
    // An entry with no keys when the file cannot be read.
    static DesktopEntry read(const QString &path);

    QString value(const QString &key) const { return m_keys.value(key); }

    // The Exec line as program and arguments with %f replaced by file, which stays one
    // argument whatever it contains. Our entry needs no quoting, so none is undone: an
    // Exec line that uses quotes or another field code gives an empty list.
    QStringList commandFor(const QString &file) const;

private:
    QMap<QString, QString> m_keys;
};
