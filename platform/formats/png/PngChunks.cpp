// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngChunks.h"

#include <QtEndian>

#include <zlib.h>

namespace {
constexpr qint64 ChunkFraming = 12; // length, type and CRC around the chunk's data
}

QList<PngChunkView> readPngChunks(QByteArrayView file)
{
    QList<PngChunkView> chunks;
    if (!file.startsWith(PngSignature))
        return chunks;
    // qint64 throughout: a length from the file added to a position cannot overflow.
    qint64 position = PngSignature.size();
    while (file.size() - position >= ChunkFraming) {
        const qint64 length = qFromBigEndian<quint32>(file.data() + position);
        if (length > file.size() - position - ChunkFraming)
            break;
        const PngChunkView chunk{file.sliced(position + 4, 4), file.sliced(position + 8, length)};
        chunks.append(chunk);
        if (chunk.is("IEND"))
            break;
        position += ChunkFraming + length;
    }
    return chunks;
}

QByteArray pngChunkBytes(QByteArrayView type, QByteArrayView data)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    bytes.append(type.data(), 4);
    bytes.append(data.data(), data.size());
    // The CRC covers the type and the data; zlib's crc32 takes at most 4 GiB a call,
    // more than a chunk may hold.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + 4), uInt(4 + data.size()));
    QByteArray crcBytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(crc), crcBytes.data());
    return bytes + crcBytes;
}
