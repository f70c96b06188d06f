// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

// Shared by the codecs' signature checks. Positions are qint64, and every read is
// bounded by the head's size, so a check never reads past the bytes it was given.

// Whether head holds signature whole at offset.
inline bool holdsAt(const QByteArray &head, qint64 offset, QByteArrayView signature)
{
    return offset >= 0 && offset <= head.size() && signature.size() <= head.size() - offset
        && QByteArrayView(head).sliced(offset, signature.size()) == signature;
}

// Whether head is a file cut short before its format shows: not empty, shorter than
// bytesToDecide, the bytes a codec reads to recognise its format, and as far as it
// goes the same as signature, which the format's files begin with.
inline bool isCutShortOf(const QByteArray &head, QByteArrayView signature, qint64 bytesToDecide)
{
    const qsizetype compared = std::min<qsizetype>(head.size(), signature.size());
    return !head.isEmpty() && head.size() < bytesToDecide
        && QByteArrayView(head).first(compared) == signature.first(compared);
}
