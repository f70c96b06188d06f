// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultiPictureIndex.h"

#include <utility>

namespace {

constexpr quint16 VersionTag = 0xB000, NumberOfImagesTag = 0xB001, EntriesTag = 0xB002;
constexpr quint16 LongType = 4, UndefinedType = 7;
// A directory field is a tag of 2 bytes, a type of 2, a count of 4 and a value or offset of 4.
constexpr qsizetype EntrySize = 16, FieldSize = 12, TiffHeaderSize = 8;

constexpr quint32 DependentFlags = 0xC0000000; // a parent of others, a child of another
constexpr quint32 FormatBits = 0x07000000; // 0: JPEG
constexpr quint32 TypeClassBits = 0x00FF0000; // 1: preview, 2: multi-frame, 3: primary

// Reads the numbers of a TIFF-style structure in its byte order, within its bytes only.
class Numbers
{
public:
    Numbers(QByteArrayView bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_bigEndian(bigEndian)
    { }

    // Subtracts rather than adds, so huge values cannot wrap: in 100 bytes, 16 bytes at 90 fail
    // because only 10 remain. The first test keeps the subtraction from going below zero.
    bool holds(quint64 at, quint64 size) const { return at <= quint64(m_bytes.size()) && size <= m_bytes.size() - at; }

    // The bytes 01 02 read as 0x0102 in big-endian order and 0x0201 in little-endian. It checks no
    // bounds, so callers must first make sure that the bytes are there.
    quint32 number(qsizetype at, int size) const
    {
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = quint8(m_bytes[at + (m_bigEndian ? i : size - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian;
};

// The reverse of Numbers::number; with a size below 4 the value's higher bytes are dropped.
void append(QByteArray &out, quint32 value, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        out.append(char((value >> shift) & 0xFF));
    }
}

} // namespace

MultiPictureIndex::MultiPictureIndex(bool bigEndian, std::vector<Entry> entries)
    : m_bigEndian(bigEndian)
    , m_entries(std::move(entries))
{ }

std::optional<MultiPictureIndex> MultiPictureIndex::read(QByteArrayView payload)
{
    if (!payload.startsWith(Signature))
        return std::nullopt;
    const QByteArrayView tiff = payload.sliced(OffsetBase);
    if (tiff.size() < TiffHeaderSize)
        return std::nullopt;
    const bool bigEndian = tiff.startsWith(QByteArrayView("MM\0\x2A", 4));
    if (!bigEndian && !tiff.startsWith(QByteArrayView("II\x2A\0", 4)))
        return std::nullopt;
    const Numbers numbers(tiff, bigEndian);
    // The size test above already covers these bytes, but the offset they hold may point anywhere
    // and is checked next.
    const quint32 directory = numbers.number(4, 4);
    if (!numbers.holds(directory, 2))
        return std::nullopt;
    const quint32 fields = numbers.number(qsizetype(directory), 2);
    // Checks the whole directory at once, so the loop can read its fields without further tests.
    // The 64-bit product cannot wrap.
    if (!numbers.holds(quint64(directory) + 2, quint64(fields) * FieldSize))
        return std::nullopt;
    for (quint32 f = 0; f < fields; ++f) {
        const qsizetype field = qsizetype(directory) + 2 + qsizetype(f) * FieldSize;
        if (numbers.number(field, 2) != EntriesTag)
            continue;
        const quint32 bytes = numbers.number(field + 4, 4);
        // Sixteen bytes an entry never fit the four of the field itself: they are elsewhere.
        const quint32 at = numbers.number(field + 8, 4);
        // The first entries field decides: a bad one ends the reading instead of letting the
        // search go on. The entry count comes from its byte length, 48 bytes making 3 entries, and
        // an empty list is refused.
        if (numbers.number(field + 2, 2) != UndefinedType || bytes % EntrySize != 0 || bytes <= 4
            || !numbers.holds(at, bytes))
            return std::nullopt;
        std::vector<Entry> entries;
        for (quint32 e = 0; e < bytes / EntrySize; ++e) {
            const qsizetype entry = qsizetype(at) + qsizetype(e) * EntrySize;
            // The entry's last four bytes are not kept, and payload writes zeros there.
            entries.push_back({numbers.number(entry, 4), numbers.number(entry + 4, 4), numbers.number(entry + 8, 4)});
        }
        return MultiPictureIndex(bigEndian, std::move(entries));
    }
    return std::nullopt;
}

QByteArray MultiPictureIndex::payload() const
{
    constexpr int Fields = 3;
    constexpr quint32 Directory = TiffHeaderSize;
    // Comes to 8 + 2 + 36 + 4 = 50, counted from the byte-order mark. With the signature's 4 bytes
    // before it and two entries after it, the payload is 86 bytes long.
    constexpr quint32 EntriesAt = Directory + 2 + Fields * FieldSize + 4;
    const bool be = m_bigEndian;
    QByteArray out = Signature.toByteArray();
    out.append(be ? QByteArrayView("MM\0\x2A", 4) : QByteArrayView("II\x2A\0", 4));
    append(out, Directory, 4, be);
    append(out, Fields, 2, be);
    // Fields go in ascending order of tag, as TIFF asks.
    append(out, VersionTag, 2, be);
    append(out, UndefinedType, 2, be);
    append(out, 4, 4, be);
    // Four bytes fit in the field's own value, so they stand here in place of an offset, the same
    // in either byte order.
    out.append("0100", 4);
    append(out, NumberOfImagesTag, 2, be);
    append(out, LongType, 2, be);
    append(out, 1, 4, be);
    append(out, quint32(m_entries.size()), 4, be);
    append(out, EntriesTag, 2, be);
    append(out, UndefinedType, 2, be);
    append(out, quint32(m_entries.size() * EntrySize), 4, be);
    append(out, EntriesAt, 4, be);
    append(out, 0, 4, be); // no attribute directory follows
    for (const Entry &entry : m_entries) {
        append(out, entry.attribute, 4, be);
        append(out, entry.size, 4, be);
        append(out, entry.offset, 4, be);
        append(out, 0, 4, be); // the two dependent-picture entry numbers
    }
    return out;
}

bool MultiPictureIndex::describesThePicture(quint32 attribute)
{
    // An attribute of 0x030000 gives class 3 and is turned down, while 0x050000 gives 5 and
    // passes. The low 16 bits and the flags at the top play no part.
    const quint32 typeClass = (attribute & TypeClassBits) >> 16;
    return (attribute & FormatBits) == 0 && typeClass != 1 && typeClass != 2 && typeClass != 3;
}

quint32 MultiPictureIndex::withoutDependencies(quint32 attribute)
{
    // Turns 0xC0030000 into 0x00030000 and leaves the other bits alone, to match the zero
    // dependency numbers that payload writes.
    return attribute & ~DependentFlags;
}
