// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserPictureChecks.h"

#include "LiteralSwirl.h"
#include "PixelCompare.h"
#include "TableTally.h"

#include <QMap>
#include <QPair>

::testing::AssertionResult keptAsItWas(const QByteArray &now, const QByteArray &before)
{
    if (now == before)
        return ::testing::AssertionSuccess();
    // The tally gets the size of the whole original, however little changed: one altered byte in a
    // 5000-byte file counts 5000.
    TableTally::countLostBytes(before.size());
    return ::testing::AssertionFailure() << "the file is no longer as it was: " << before.size() << " bytes before, "
                                         << now.size() << " now";
}

::testing::AssertionResult replacedBySwirl(const QByteArray &now, const QImage &expected, const QByteArray &before)
{
    // A file left as it was is not what was asked for (unless the swirl changes nothing,
    // as on a one-pixel strip), but nothing of the user's is lost.
    const bool asItWas = now == before;
    // Bytes that cannot be decoded give a null image, which fails with its own message before any
    // pixel comparison.
    const QImage result = QImage::fromData(now);
    ::testing::AssertionResult same = result.isNull()
        ? ::testing::AssertionFailure() << "the file (" << now.size() << " bytes) is not a whole picture"
        : samePixels(result, expected);
    // Both conditions are needed: a picture can miss the expected swirl and still cost nothing if
    // its bytes are the original ones.
    if (!same && !asItWas)
        TableTally::countLostBytes(before.size());
    if (!same && asItWas)
        same << " (the file was left as it was)";
    return same;
}

::testing::AssertionResult reportedFailure(const FilterExit &exit, const QString &start, const QStringList &words)
{
    // A killed program is refused whatever its status holds.
    if (!exit.exitedNormally || exit.status != 1)
        return ::testing::AssertionFailure()
            << "expected exit status 1, got " << exit.status << (exit.exitedNormally ? "" : " (killed)")
            << "; stderr: " << exit.standardError.toStdString();
    // Exactly one line, ended: what a calling program reads as the reason.
    if (exit.standardError.count(QLatin1Char('\n')) != 1 || !exit.standardError.endsWith(QLatin1Char('\n')))
        return ::testing::AssertionFailure()
            << "standard error is not exactly one line: " << exit.standardError.toStdString();
    if (!exit.standardError.startsWith(start))
        return ::testing::AssertionFailure()
            << "the line does not start '" << start.toStdString() << "': " << exit.standardError.toStdString();
    // The search covers the whole line, so a word already in start counts as found; an empty list
    // adds no condition.
    for (const QString &word : words)
        if (!exit.standardError.contains(word))
            return ::testing::AssertionFailure()
                << "the report lacks '" << word.toStdString() << "': " << exit.standardError.toStdString();
    return ::testing::AssertionSuccess();
}

const QImage &swirlOfDistinctPicture(QSize size, int v)
{
    // Later inserts leave references returned earlier valid, because QMap keeps its entries in
    // separate nodes. Nothing locks the map, so calls must not overlap between threads.
    static QMap<QPair<QPair<int, int>, int>, QImage> worked;
    // QSize has no ordering for a map key, so plain integers are used, width first: 40 by 30 and
    // 30 by 40 are separate entries.
    const auto key = qMakePair(qMakePair(size.width(), size.height()), v);
    if (!worked.contains(key))
        worked.insert(key, literalSwirl(distinctPicture(size.width(), size.height()), v));
    return worked[key];
}
