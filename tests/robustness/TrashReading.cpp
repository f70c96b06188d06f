// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrashReading.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Reads a Trash folder back from disk, so that a test can compare what a save left there with what
// it expects. One path lists the entry names, another runs trash-list as an independent reader,
// and the third checks one entry in depth: picture bytes first, then the layout of its info file,
// its encoded path and its date. A file that cannot be opened reads as empty here, so a missing
// entry shows up as a failed check with a message, not as an exception. Only a trash-list run that
// fails throws.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What may stand in an encoded path as itself: RFC 2396's unreserved characters, the
// slash, and the percent sign of an escape.
bool keptAsItself(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || QByteArray("-_.!~*'()/%").contains(byte);
}

} // namespace

QStringList trashEntries(const QString &trash)
{
    QStringList entries;
    for (const char *part : {"files", "info"})
        for (const QString &name : QDir(trash + QLatin1Char('/') + QLatin1String(part))
                                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            entries << QLatin1String(part) + QLatin1Char('/') + name;
    // Plain string order, whatever order the folder listing used, so a caller can sort its
    // expected names the same way and compare the two lists.
    entries.sort();
    return entries;
}

QStringList pathsTrashListFinds(const QString &home)
{
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // If set, it would take precedence over HOME and send trash-list to another Trash.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    list.setProcessEnvironment(environment);
    list.start(QStringLiteral("trash-list"), {});
    if (!list.waitForFinished(30'000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        throw std::runtime_error("trash-list (from trash-cli) did not run");
    // Each line is "YYYY-MM-DD hh:mm:ss PATH".
    static const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
    QStringList paths;
    // Lines that do not match are skipped, including the empty piece after the last newline.
    for (const QString &line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch match = dated.match(line); match.hasMatch())
            paths << match.captured(1);
    return paths;
}

::testing::AssertionResult holdsOldPicture(const QString &trash, const QByteArray &name, const QByteArray &oldBytes,
                                           const QByteArray &path, const QDateTime &from, const QDateTime &to)
{
    const QString entry = QFile::decodeName(name);
    const QByteArray kept = contentsOf(trash + QStringLiteral("/files/") + entry);
    if (kept != oldBytes)
        return ::testing::AssertionFailure() << "files/" << name.toStdString() << " holds " << kept.size()
                                             << " bytes, not the old picture's " << oldBytes.size();
    const QByteArray info = contentsOf(trash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo"));
    // Three lines, each ended by a newline, split into four pieces, the last one empty.
    const QList<QByteArray> lines = info.split('\n');
    if (lines.size() != 4 || lines[0] != "[Trash Info]" || !lines[1].startsWith("Path=")
        || !lines[2].startsWith("DeletionDate=") || !lines[3].isEmpty())
        return ::testing::AssertionFailure() << "not a well-formed info file: " << info.toStdString();
    // Checked before decoding, because decoding passes raw bytes through: an unencoded space would
    // still compare equal to the path.
    const QByteArray encoded = lines[1].mid(5);
    for (const char byte : encoded)
        if (!keptAsItself(byte))
            return ::testing::AssertionFailure() << "Path is not percent-encoded: " << encoded.toStdString();
    if (QByteArray::fromPercentEncoding(encoded) != path)
        return ::testing::AssertionFailure()
            << "Path=" << encoded.toStdString() << " does not name " << path.toStdString();
    const QDateTime deleted
        = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The stamp has whole seconds: a save begun at 10:00:05.700 may be stamped 10:00:05, so the
    // lower bound drops its milliseconds. The upper bound needs no rounding, as cutting off a
    // fraction only makes the stamp earlier.
    const QDateTime since = from.addMSecs(-from.time().msec());
    if (!deleted.isValid() || deleted < since || deleted > to)
        return ::testing::AssertionFailure()
            << "DeletionDate=" << lines[2].mid(13).toStdString() << " is not the local time of the save";
    return ::testing::AssertionSuccess();
}
