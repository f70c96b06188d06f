// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteReader.h"

ByteReader::ByteReader(QByteArrayView bytes, Order order)
    : m_bytes(bytes)
    , m_order(order)
{ }

bool ByteReader::holds(qint64 at, qint64 count) const
{
    // Subtracting from the size, not adding at to count, avoids overflow; a place past the end
    // leaves a negative difference, which no count fits.
    return at >= 0 && count >= 0 && count <= m_bytes.size() - at;
}

std::optional<quint64> ByteReader::number(qint64 at, int size) const
{
    if (!holds(at, size))
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        // The most significant byte comes first in either order: bytes 34 12 read as little-endian
        // give 0x1234.
        const quint64 byte = quint8(m_bytes[at + (m_order == Order::BigEndian ? i : size - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

std::optional<QByteArrayView> ByteReader::bytes(qint64 at, qint64 count) const
{
    if (!holds(at, count))
        return std::nullopt;
    return m_bytes.sliced(at, count);
}

std::optional<quint64> ByteReader::take(int size)
{
    const std::optional<quint64> value = number(m_at, size);
    // A refused read leaves the place where it was.
    if (value)
        m_at += size;
    return value;
}
