// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifCodedPackets.h"

#include "ByteReader.h"
#include "HeifErrors.h"
#include "HeifHandles.h"
#include "HeifItemBoxes.h"
#include "PictureCodec.h"

#include <libheif/heif_items.h>

#include <memory>
#include <new>

namespace {

// What libheif wrote is read back at once; it can only fail to read if
// libheif wrote what it cannot read itself.
[[noreturn]] void unreadablePackets()
{
    throw EncodeFailure(
        QStringLiteral("the picture could not be encoded as HEIF (a picture coded ahead did not read back)"));
}

// The parameter sets of an 'hvcC' box, one NAL unit each, as they came from the encoder.
void appendParameterSets(QByteArrayView hvcC, std::vector<QByteArray> &packets)
{
    constexpr qint64 ConfigurationBytes = 22;
    ByteReader reader(hvcC, ByteReader::Order::BigEndian);
    reader.skip(ConfigurationBytes);
    const quint64 arrays = reader.take(1).value_or(0);
    for (quint64 array = 0; array < arrays; ++array) {
        reader.skip(1); // completeness and NAL unit type
        const quint64 units = reader.take(2).value_or(0);
        for (quint64 unit = 0; unit < units; ++unit) {
            const auto length = reader.take(2);
            if (!length || !reader.has(qint64(*length)))
                unreadablePackets();
            packets.emplace_back(reader.rest().first(qint64(*length)).toByteArray());
            reader.skip(qint64(*length));
        }
    }
}

// NAL units, each led by its length in four bytes, as an 'hvc1' item holds them.
void appendNalUnits(QByteArrayView data, std::vector<QByteArray> &packets)
{
    ByteReader reader(data, ByteReader::Order::BigEndian);
    while (reader.has(4)) {
        const quint64 length = *reader.take(4);
        if (!reader.has(qint64(length)))
            unreadablePackets();
        packets.emplace_back(reader.rest().first(qint64(length)).toByteArray());
        reader.skip(qint64(length));
    }
}

} // namespace

HeifCodedPicture packetsOfPrimary(const QByteArray &file, heif_compression_format compression)
{
    const HeifContext context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    checkEncoded(
        heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr));
    heif_item_id id = 0;
    checkEncoded(heif_context_get_primary_image_ID(context.get(), &id));
    uint8_t *data = nullptr;
    size_t size = 0;
    checkEncoded(heif_item_get_item_data(context.get(), id, nullptr, &data, &size));
    const auto released = [&](uint8_t *) { heif_release_item_data(context.get(), &data); };
    const std::unique_ptr<uint8_t, decltype(released)> owned(data, released);
    const QByteArrayView itemData(data, qsizetype(size));

    HeifCodedPicture tile;
    if (compression != heif_compression_HEVC) {
        tile.packets.emplace_back(itemData.toByteArray());
        return tile;
    }
    for (const HeifPropertyBox &property : itemPropertyBoxes(file, id)) {
        if (property.type == "hvcC")
            appendParameterSets(property.payload, tile.packets);
    }
    appendNalUnits(itemData, tile.packets);
    return tile;
}
