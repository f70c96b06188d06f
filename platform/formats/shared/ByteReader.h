// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <optional>

// Numbers and runs of bytes read from a file's structure in its byte order, each read
// checked against the bytes' end: a damaged or hostile file asks for what is not there,
// and gets nothing rather than what lies beyond. Read at a place, or on from where the
// last take ended.
class ByteReader
{
public:
    enum class Order { BigEndian, LittleEndian };

    ByteReader(QByteArrayView bytes, Order order);

    bool holds(qint64 at, qint64 count) const;
    // A number of size bytes (1 to 8).
    std::optional<quint64> number(qint64 at, int size) const;
    std::optional<QByteArrayView> bytes(qint64 at, qint64 count) const;

    bool has(qint64 count) const { return holds(m_at, count); }
    std::optional<quint64> take(int size);
    void skip(qint64 count) { m_at += count; }
    // What is left; only where it is not already passed.
    QByteArrayView rest() const { return m_bytes.sliced(m_at); }

private:
    QByteArrayView m_bytes;
    Order m_order;
    qint64 m_at = 0;
};
