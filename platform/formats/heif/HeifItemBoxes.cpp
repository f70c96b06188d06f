// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifItemBoxes.h"

#include "ByteReader.h"

#include <QByteArrayView>
#include <QList>

#include <map>
#include <optional>
#include <vector>

namespace {

// Walks the box tree inside a HEIF file's 'meta' box to find how an item is coded, how many bytes
// it takes and which properties it carries, and marks items hidden by setting a flag in place. The
// public functions start from metaChildren(), and the helpers then pick the boxes they need
// through childBoxes() and childPayload(). Boxes are views into the file's bytes, so the file must
// stay alive and unchanged while they are in use. Damaged input ends a read early, with what was
// found so far or with a default.
struct Box
{
    QByteArrayView type;
    QByteArrayView payload;
};

// A box that does not fit ends the reading of its level.
std::vector<Box> childBoxes(QByteArrayView bytes)
{
    std::vector<Box> boxes;
    ByteReader reader(bytes, ByteReader::Order::BigEndian);
    while (reader.has(8)) {
        quint64 size = *reader.take(4);
        const QByteArrayView type = reader.rest().first(4);
        reader.skip(4);
        qint64 header = 8;
        // A size of 1 means that the real size follows in eight bytes, which makes the header 16
        // bytes long; 0 means that the box runs to the end of its level, here the bytes left plus
        // the 8 already read.
        if (size == 1) {
            const std::optional<quint64> large = reader.take(8);
            if (!large)
                break;
            size = *large;
            header = 16;
        } else if (size == 0) {
            size = quint64(reader.rest().size() + header);
        }
        // The size counts the header too: size 24 with an 8-byte header leaves 16 bytes of
        // payload. A size smaller than its header is refused first, as the subtraction below would
        // go negative.
        if (size < quint64(header) || !reader.has(qint64(size) - header))
            break;
        boxes.push_back({type, reader.rest().first(qint64(size) - header)});
        reader.skip(qint64(size) - header);
    }
    return boxes;
}

// Gives the first child of that type and passes over later ones, which is why propertiesOfItem()
// walks the 'ipma' boxes itself.
std::optional<QByteArrayView> childPayload(QByteArrayView bytes, QByteArrayView type)
{
    for (const Box &box : childBoxes(bytes)) {
        if (box.type == type)
            return box.payload;
    }
    return std::nullopt;
}

// One byte of version and three of flags, which lead the payload of a full box.
constexpr qint64 FullBoxHeader = 4;

int versionOf(QByteArrayView payload)
{
    return payload.isEmpty() ? 0 : quint8(payload[0]);
}

// Expects the children of 'meta', past its version and flags. Version 0 holds the item's number in
// two bytes, later versions in four.
std::optional<quint64> primaryItem(QByteArrayView meta)
{
    const auto pitm = childPayload(meta, "pitm");
    if (!pitm)
        return std::nullopt;
    ByteReader reader(*pitm, ByteReader::Order::BigEndian);
    reader.skip(FullBoxHeader);
    return reader.take(versionOf(*pitm) == 0 ? 2 : 4);
}

struct Association
{
    quint64 index = 0; // 1-based into 'ipco'
    bool essential = false;
};

// The properties of each item, from 'ipma'.
std::map<quint64, QList<Association>> itemProperties(QByteArrayView ipma)
{
    std::map<quint64, QList<Association>> properties;
    ByteReader reader(ipma, ByteReader::Order::BigEndian);
    const int version = versionOf(ipma);
    // The lowest flag bit, in the fourth byte of the payload, chooses two-byte property indexes
    // over one-byte ones.
    const bool wideIndexes = ipma.size() >= FullBoxHeader && (quint8(ipma[3]) & 1) != 0;
    reader.skip(FullBoxHeader);
    const quint64 entries = reader.take(4).value_or(0);
    for (quint64 entry = 0; entry < entries; ++entry) {
        const auto item = reader.take(version < 1 ? 2 : 4);
        const auto count = reader.take(1);
        if (!item || !count)
            break;
        for (quint64 association = 0; association < *count; ++association) {
            const auto index = reader.take(wideIndexes ? 2 : 1);
            // A list cut short still gives the associations read before the cut.
            if (!index)
                return properties;
            const quint64 essentialBit = wideIndexes ? 0x8000 : 0x80;
            // The top bit is the essential mark and the rest is the index: 0x83 in one byte gives
            // index 3, essential.
            properties[*item].append({*index & (essentialBit - 1), (*index & essentialBit) != 0});
        }
    }
    return properties;
}

// The property boxes of the item, in the order 'ipma' gives them.
std::vector<std::pair<Box, bool>> propertiesOfItem(QByteArrayView meta, quint64 item)
{
    std::vector<std::pair<Box, bool>> found;
    const auto iprp = childPayload(meta, "iprp");
    if (!iprp)
        return found;
    const auto ipco = childPayload(*iprp, "ipco");
    if (!ipco)
        return found;
    // Boxes of unknown type stay in this list too, because 'ipma' refers to properties by their
    // position in 'ipco'; leaving one out would shift the indexes after it.
    const std::vector<Box> properties = childBoxes(*ipco);
    for (const Box &ipma : childBoxes(*iprp)) {
        if (ipma.type != "ipma")
            continue;
        const auto associations = itemProperties(ipma.payload);
        const auto forItem = associations.find(item);
        if (forItem == associations.end())
            continue;
        for (const Association &association : forItem->second) {
            // Index 0 stands for no property, and an index past the end may point at a box that
            // could not be read; both are skipped. Index 1 is properties[0].
            if (association.index > 0 && association.index <= properties.size())
                found.emplace_back(properties[association.index - 1], association.essential);
        }
    }
    return found;
}

// The items a derived item (a grid) is made of, by its 'dimg' reference, in order.
QList<quint64> derivedFrom(QByteArrayView meta, quint64 item)
{
    QList<quint64> items;
    const auto iref = childPayload(meta, "iref");
    if (!iref)
        return items;
    // The version of 'iref' sets the width of the item numbers in its references, both the
    // referring item and those it refers to.
    const int idSize = versionOf(*iref) == 0 ? 2 : 4;
    for (const Box &reference : childBoxes(iref->sliced(std::min<qint64>(FullBoxHeader, iref->size())))) {
        ByteReader reader(reference.payload, ByteReader::Order::BigEndian);
        // The read of the referring item's number also moves the reader on to the count. A number
        // cut short compares unequal to the item, so such a reference is skipped.
        if (reference.type != "dimg" || reader.take(idSize) != item)
            continue;
        const quint64 count = reader.take(2).value_or(0);
        for (quint64 i = 0; i < count; ++i) {
            const auto tile = reader.take(idSize);
            if (!tile)
                break;
            items.append(*tile);
        }
    }
    return items;
}

// The two low bits of the byte hold the chroma format, so the mask makes the default case exactly
// the value 3.
HeifChroma chromaOfHevcConfiguration(QByteArrayView hvcC)
{
    constexpr qint64 ChromaFormatByte = 16;
    if (hvcC.size() <= ChromaFormatByte)
        return HeifChroma::Unknown;
    switch (quint8(hvcC[ChromaFormatByte]) & 0x03) {
    case 0:
        return HeifChroma::Monochrome;
    case 1:
        return HeifChroma::Yuv420;
    case 2:
        return HeifChroma::Yuv422;
    default:
        return HeifChroma::Yuv444;
    }
}

// Monochrome is tested first because it overrules the two subsampling bits. Of those, 0x08 halves
// the width and 0x04 the height: 0x0C gives 4:2:0, 0x08 alone 4:2:2 and neither 4:4:4.
HeifChroma chromaOfAv1Configuration(QByteArrayView av1C)
{
    constexpr qint64 SamplingByte = 2;
    if (av1C.size() <= SamplingByte)
        return HeifChroma::Unknown;
    const quint8 sampling = quint8(av1C[SamplingByte]);
    const bool monochrome = sampling & 0x10, halfWidth = sampling & 0x08, halfHeight = sampling & 0x04;
    if (monochrome)
        return HeifChroma::Monochrome;
    if (halfWidth)
        return halfHeight ? HeifChroma::Yuv420 : HeifChroma::Yuv422;
    return HeifChroma::Yuv444;
}

struct Configuration
{
    HeifCoding coding = HeifCoding::Unknown;
    HeifChroma chroma = HeifChroma::Unknown;
};

// Stays Unknown for an item without a codec configuration of its own, such as a grid; codedItem()
// takes that as the sign to look at the first tile.
Configuration configurationOfItem(QByteArrayView meta, quint64 item)
{
    for (const auto &[property, essential] : propertiesOfItem(meta, item)) {
        if (property.type == "hvcC")
            return {HeifCoding::Hevc, chromaOfHevcConfiguration(property.payload)};
        if (property.type == "av1C")
            return {HeifCoding::Av1, chromaOfAv1Configuration(property.payload)};
    }
    return {};
}

// The lengths of every extent of each item, from 'iloc'.
std::map<quint64, qint64> itemLengths(QByteArrayView iloc)
{
    std::map<quint64, qint64> lengths;
    const int version = versionOf(iloc);
    ByteReader reader(iloc, ByteReader::Order::BigEndian);
    reader.skip(FullBoxHeader);
    const auto sizes = reader.take(1), moreSizes = reader.take(1);
    if (!sizes || !moreSizes)
        return lengths;
    // The widths of the fields below are packed two to a byte: 0x44 means four-byte offsets and
    // four-byte lengths. The low half of the second byte is an index width in versions 1 and 2
    // alone.
    const int offsetSize = int(*sizes >> 4), lengthSize = int(*sizes & 0x0F), baseOffsetSize = int(*moreSizes >> 4);
    const bool indexed = version == 1 || version == 2;
    const int indexSize = indexed ? int(*moreSizes & 0x0F) : 0;
    const quint64 items = reader.take(version < 2 ? 2 : 4).value_or(0);
    for (quint64 i = 0; i < items; ++i) {
        const auto item = reader.take(version < 2 ? 2 : 4);
        // Reads past the construction method (versions 1 and 2), the data reference index and the
        // base offset. They are not used, but must be consumed for the extent count to be read
        // from the right place.
        if (!item || (indexed && !reader.take(2)) || !reader.take(2) || !reader.take(baseOffsetSize))
            break;
        const quint64 extents = reader.take(2).value_or(0);
        for (quint64 extent = 0; extent < extents; ++extent) {
            if (!reader.take(indexSize) || !reader.take(offsetSize))
                return lengths;
            const auto length = reader.take(lengthSize);
            if (!length)
                return lengths;
            // The cap of 2^40 bytes comes before the conversion to a signed number, so that an
            // eight-byte length with its top bit set cannot turn the sum negative. Several extents
            // of one item add up.
            lengths[*item] += qint64(std::min<quint64>(*length, quint64(1) << 40));
        }
    }
    return lengths;
}

// The primary picture's own data and that of the items it derives from.
qint64 codedBytesOf(QByteArrayView meta, quint64 primary)
{
    const auto iloc = childPayload(meta, "iloc");
    if (!iloc)
        return 0;
    const std::map<quint64, qint64> lengths = itemLengths(*iloc);
    qint64 bytes = 0;
    // A grid's own data is just its layout, so the tiles carry nearly all of the total. An item
    // that 'iloc' does not list adds nothing.
    for (const quint64 item : QList<quint64>{primary} + derivedFrom(meta, primary))
        bytes += lengths.count(item) ? lengths.at(item) : 0;
    return bytes;
}

// The boxes inside 'meta', past its own version and flags.
std::optional<QByteArrayView> metaChildren(QByteArrayView file)
{
    const auto meta = childPayload(file, "meta");
    if (!meta || meta->size() < FullBoxHeader)
        return std::nullopt;
    return meta->sliced(FullBoxHeader);
}

} // namespace

HeifCodedItem codedPrimary(const QByteArray &file)
{
    const auto children = metaChildren(file);
    if (!children)
        return {};
    const auto primary = primaryItem(*children);
    return primary ? codedItem(file, *primary) : HeifCodedItem{};
}

HeifCodedItem codedItem(const QByteArray &file, quint64 item)
{
    HeifCodedItem coded;
    const auto children = metaChildren(file);
    if (!children)
        return coded;
    Configuration configuration = configurationOfItem(*children, item);
    // A grid has no configuration of its own, so its first tile speaks for all of them.
    if (configuration.coding == HeifCoding::Unknown) {
        const QList<quint64> tiles = derivedFrom(*children, item);
        if (!tiles.isEmpty())
            configuration = configurationOfItem(*children, tiles.first());
    }
    coded.coding = configuration.coding;
    coded.chroma = configuration.chroma;
    coded.codedBytes = codedBytesOf(*children, item);
    return coded;
}

// Copies type and payload out of the file, so the result may outlive it, unlike the views used
// inside.
QList<HeifPropertyBox> itemPropertyBoxes(const QByteArray &file, quint64 item)
{
    QList<HeifPropertyBox> boxes;
    const auto children = metaChildren(file);
    if (!children)
        return boxes;
    for (const auto &[property, essential] : propertiesOfItem(*children, item))
        boxes.append({property.type.toByteArray(), property.payload.toByteArray(), essential});
    return boxes;
}

QByteArray withHiddenItems(QByteArray file, const QList<quint64> &items)
{
    const auto children = metaChildren(file);
    if (!children)
        return file;
    const auto iinf = childPayload(*children, "iinf");
    if (!iinf || iinf->size() < FullBoxHeader)
        return file;
    const qint64 countSize = versionOf(*iinf) == 0 ? 2 : 4;
    if (iinf->size() < FullBoxHeader + countSize)
        return file;
    // Positions are gathered first and written afterwards: the first write may detach the array
    // from a buffer it shares, and the views and the pointer difference below hold for the old
    // buffer.
    std::vector<qsizetype> flagBytes;
    for (const Box &infe : childBoxes(iinf->sliced(FullBoxHeader + countSize))) {
        const int version = versionOf(infe.payload);
        // Entries before version 2 are laid out differently, so they are left as they are.
        if (infe.type != "infe" || version < 2)
            continue;
        ByteReader reader(infe.payload, ByteReader::Order::BigEndian);
        reader.skip(FullBoxHeader);
        const auto id = reader.take(version == 2 ? 2 : 4);
        // The offset of the last flags byte within the file: three bytes into the payload, after
        // the version and the two higher flag bytes.
        if (id && items.contains(*id))
            flagBytes.push_back(qsizetype(infe.payload.data() - file.constData()) + FullBoxHeader - 1);
    }
    constexpr char HiddenFlag = 1;
    for (const qsizetype at : flagBytes)
        file[at] = char(file[at] | HiddenFlag);
    return file;
}
