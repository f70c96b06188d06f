// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegBitWriter.h"

#include <utility>

void JpegBitWriter::putBytes(const QByteArray &bytes)
{
    if (m_count != 0) {
        for (const char byte : bytes)
            put(std::uint8_t(byte), 8);
        return;
    }
    if (!m_stuffed) {
        m_bytes += bytes;
        return;
    }
    // At a byte boundary the bytes go in as they are, a 0x00 after each 0xFF.
    qsizetype from = 0;
    for (qsizetype ff; (ff = bytes.indexOf(char(0xFF), from)) >= 0; from = ff + 1) {
        m_bytes += QByteArrayView(bytes).sliced(from, ff + 1 - from);
        m_bytes += char(0);
    }
    m_bytes += QByteArrayView(bytes).sliced(from);
}

void JpegBitWriter::padToByte()
{
    if (m_count > 0)
        put((1u << (8 - m_count)) - 1, 8 - m_count);
}

void JpegBitWriter::putMarker(int code)
{
    m_bytes += char(0xFF);
    m_bytes += char(code);
}

QByteArray JpegBitWriter::takeBytes()
{
    return std::exchange(m_bytes, QByteArray());
}
