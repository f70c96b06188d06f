// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

// Entropy-coded bits as a JPEG scan holds them: most significant bit first, each
// 0xFF byte followed by a 0x00 so that no marker is seen in the data, unless the
// writer is made to keep the bytes as they are (bits whose place in the scan is not
// yet known, to be put through a stuffing writer later).
class JpegBitWriter
{
public:
    explicit JpegBitWriter(bool stuffed = true)
        : m_stuffed(stuffed)
    { }

    // The low length bits of bits, length at most 32.
    void put(std::uint32_t bits, int length)
    {
        m_buffer = (m_buffer << length) | bits;
        m_count += length;
        while (m_count >= 8) {
            m_count -= 8;
            const char byte = char(m_buffer >> m_count);
            m_bytes += byte;
            if (m_stuffed && byte == char(0xFF))
                m_bytes += char(0);
        }
    }

    // Whole bytes as bits, wherever the writer stands.
    void putBytes(const QByteArray &bytes);
    // Bytes already stuffed (and markers), at a byte boundary.
    void putStuffedBytes(const QByteArray &bytes) { m_bytes += bytes; }
    void reserve(qsizetype size) { m_bytes.reserve(size); }
    // Ones to the next byte boundary, as a scan is ended before a marker.
    void padToByte();
    // A marker's two bytes, after padToByte.
    void putMarker(int code);

    const QByteArray &bytes() const { return m_bytes; }
    QByteArray takeBytes();
    // The bits after the last whole byte: fewer than 8, in the low bits.
    std::uint32_t pendingBits() const { return std::uint32_t(m_buffer) & ((1u << m_count) - 1); }
    int pendingCount() const { return m_count; }

private:
    bool m_stuffed;
    QByteArray m_bytes;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};
