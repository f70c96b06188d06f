// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrashInfo.h"

namespace {

// Where a name may be cut: not inside a UTF-8 character.
bool startsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

} // namespace

QByteArray trashInfoText(const QByteArray &absolutePath, std::time_t deletion)
{
    struct tm local{};
    ::localtime_r(&deletion, &local);
    char date[32] = {};
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + absolutePath.toPercentEncoding("/") + "\nDeletionDate=" + date + '\n';
}

QByteArray trashName(const QByteArray &name, int attempt, long longestName)
{
    const qsizetype longest = longestName > 0 ? longestName : 255;
    // A leading dot is part of the stem: ".hidden" has no extension. An "extension"
    // as long as the name allows is none either, so that there is room to tell names apart.
    const qsizetype dot = name.lastIndexOf('.');
    const bool hasExtension = dot > 0 && name.size() - dot <= longest / 4;
    QByteArray stem = hasExtension ? name.left(dot) : name;
    const QByteArray extension = hasExtension ? name.mid(dot) : QByteArray();
    const QByteArray number = attempt > 1 ? '.' + QByteArray::number(attempt) : QByteArray();
    const qsizetype room = longest - qsizetype(sizeof TrashInfoSuffix - 1) - number.size() - extension.size();
    if (stem.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && !startsCharacter(stem[cut]))
            --cut;
        stem.truncate(cut);
    }
    return stem + number + extension;
}
