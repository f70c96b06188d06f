// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureMessages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The box speaks of the file by its name: the folders around it are the caller's
// business and would only make the sentence long.
QString shownName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A path that ends in a slash, such as "/tmp/photos/", has an empty file name, so the path is
    // shown whole.
    return escapedControlCharacters(name.isEmpty() ? path : name);
}

QString translated(const QString &reason)
{
    // The English reason is itself the lookup key; one without a translation comes back unchanged.
    return QCoreApplication::translate("RuntimeError", reason.toUtf8().constData());
}

// Only marked for translation here; the lookup happens in failure(), at the time of the error.
const char OpenSentence[] = QT_TRANSLATE_NOOP("RuntimeError", "Vorlix cannot open \"%1\": %2.");

// line is for calling programs and stays English; sentence is for a person, in their language.
RuntimeError failure(const QString &line, const char *sentence, const QString &path, const QString &reason)
{
    // Both values go in with a single arg() call: chained calls would take a "%2" inside a file
    // name for the place of the reason.
    return RuntimeError(line.arg(escapedControlCharacters(path), escapedControlCharacters(reason)),
                        QCoreApplication::translate("RuntimeError", sentence)
                            .arg(shownName(path), escapedControlCharacters(translated(reason))));
}

} // namespace

QString escapedControlCharacters(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n')
            shown += QLatin1String("\\n");
        else if (code == u'\t')
            shown += QLatin1String("\\t");
        else if (code == u'\r')
            shown += QLatin1String("\\r");
        else if (code < 0x20 || code == 0x7f)
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else if ((code >= 0x80 && code < 0xa0) || code == 0x2028 || code == 0x2029)
            shown += QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

RuntimeError cannotRead(const QString &path, const QString &reason)
{
    return failure(QStringLiteral("cannot read '%1': %2"), OpenSentence, path, reason);
}

RuntimeError cannotSave(const QString &path, const QString &reason)
{
    return failure(QStringLiteral("cannot save '%1': %2; the picture was not changed"),
                   QT_TRANSLATE_NOOP("RuntimeError", "Vorlix could not save \"%1\": %2. The picture was not changed."),
                   path, reason);
}

RuntimeError cannotOpen(const QString &path, const QString &reason)
{
    return failure(QStringLiteral("cannot open '%1': %2"), OpenSentence, path, reason);
}
