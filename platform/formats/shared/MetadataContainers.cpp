// SPDX-License-Identifier: GPL-3.0-or-later
#include "MetadataContainers.h"

#include <QtEndian>

namespace {
// Strips or adds what containers put before an EXIF block; the offset is a four-byte big-endian
// number.
constexpr qsizetype OffsetSize = 4;
} // namespace

QByteArray withoutExifPrefix(const QByteArray &block)
{
    return block.startsWith(ExifPrefix) ? block.sliced(ExifPrefix.size()) : block;
}

QByteArray exifFromOffsetBox(const QByteArray &box)
{
    if (box.size() < OffsetSize)
        return {};
    const quint32 offset = qFromBigEndian<quint32>(box.constData());
    // An offset of 6 in a 14-byte box gives the 4 bytes from 10 on; one equal to what remains
    // gives an empty block.
    if (offset > quint32(box.size() - OffsetSize))
        return {};
    return box.sliced(OffsetSize + qsizetype(offset));
}

QByteArray offsetBoxOfExif(const QByteArray &exif)
{
    return exif.isEmpty() ? exif : QByteArray(OffsetSize, '\0') + exif;
}
