// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultiPictureIndex.h"

#include "ByteReader.h"

#include <utility>

namespace {

// Turns the payload of a multi-picture APP2 segment into a list of picture entries, and such a
// list back into a payload. Reading takes the byte order from the mark behind the signature, walks
// the directory's fields to the one holding the entries and gives nothing as soon as a check
// fails. Writing makes a fresh directory of three fields with the entries right behind it, in the
// byte order kept from reading. Positions inside both count from the byte-order mark, not from the
// start of the payload.
constexpr quint16 VersionTag = 0xB000, NumberOfImagesTag = 0xB001, EntriesTag = 0xB002;
constexpr quint16 LongType = 4, UndefinedType = 7;
constexpr qsizetype EntrySize = 16, FieldSize = 12, TiffHeaderSize = 8;

constexpr quint32 DependentFlags = 0xC0000000; // a parent of others, a child of another
constexpr quint32 FormatBits = 0x07000000; // 0: JPEG
constexpr quint32 TypeClassBits = 0x00FF0000; // 1: preview, 2: multi-frame, 3: primary

// The shift picks the byte to write: for size 2 it is 8 then 0 in big-endian order, 0 then 8 in
// little-endian. Bytes of value above size are dropped.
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
    const ByteReader reader(tiff, bigEndian ? ByteReader::Order::BigEndian : ByteReader::Order::LittleEndian);
    // Every number below is read where holds has been asked first.
    const auto number = [&reader](qint64 at, int size) { return quint32(*reader.number(at, size)); };
    // Bytes 4 to 7 lie in the eight-byte header whose presence was checked above, so this read
    // needs no holds.
    const quint32 directory = number(4, 4);
    if (!reader.holds(directory, 2))
        return std::nullopt;
    const quint32 fields = number(qsizetype(directory), 2);
    // Summed in 64 bits, so a directory offset near the top of the 32-bit range cannot wrap round
    // to a small one.
    if (!reader.holds(qint64(directory) + 2, qint64(fields) * FieldSize))
        return std::nullopt;
    for (quint32 f = 0; f < fields; ++f) {
        const qsizetype field = qsizetype(directory) + 2 + qsizetype(f) * FieldSize;
        if (number(field, 2) != EntriesTag)
            continue;
        const quint32 bytes = number(field + 4, 4);
        // Sixteen bytes an entry never fit the four of the field itself: they are elsewhere.
        const quint32 at = number(field + 8, 4);
        // After the test for whole entries, bytes <= 4 can only mean 0: an index without entries
        // is refused.
        if (number(field + 2, 2) != UndefinedType || bytes % EntrySize != 0 || bytes <= 4 || !reader.holds(at, bytes))
            return std::nullopt;
        std::vector<Entry> entries;
        for (quint32 e = 0; e < bytes / EntrySize; ++e) {
            const qsizetype entry = qsizetype(at) + qsizetype(e) * EntrySize;
            entries.push_back({number(entry, 4), number(entry + 4, 4), number(entry + 8, 4)});
        }
        return MultiPictureIndex(bigEndian, std::move(entries));
    }
    return std::nullopt;
}

QByteArray MultiPictureIndex::payload() const
{
    constexpr int Fields = 3;
    constexpr quint32 Directory = TiffHeaderSize;
    // Comes to 50: 8 bytes of header, 2 for the field count, three fields of 12 and 4 for the next
    // directory's offset. It must change along with anything written before the entries.
    constexpr quint32 EntriesAt = Directory + 2 + Fields * FieldSize + 4;
    const bool be = m_bigEndian;
    QByteArray out = Signature.toByteArray();
    out.append(be ? QByteArrayView("MM\0\x2A", 4) : QByteArrayView("II\x2A\0", 4));
    append(out, Directory, 4, be);
    append(out, Fields, 2, be);
    append(out, VersionTag, 2, be);
    append(out, UndefinedType, 2, be);
    append(out, 4, 4, be);
    // Four bytes fit the field itself, so the value stands where a longer one would have its
    // offset.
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
    const quint32 typeClass = (attribute & TypeClassBits) >> 16;
    // An attribute of 0x030000 has type class 3 and is turned down, one of 0 is accepted. The
    // dependency flags play no part.
    return (attribute & FormatBits) == 0 && typeClass != 1 && typeClass != 2 && typeClass != 3;
}

quint32 MultiPictureIndex::withoutDependencies(quint32 attribute)
{
    return attribute & ~DependentFlags;
}
