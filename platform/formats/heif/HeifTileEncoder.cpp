// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifTileEncoder.h"

#include "AddressSpaceShare.h"
#include "ByteReader.h"
#include "HeifErrors.h"
#include "HeifHandles.h"
#include "HeifItemBoxes.h"
#include "HeifWriter.h"
#include "PictureCodec.h"
#include "ThreadGroup.h"

#include <QThread>

#include <libheif/heif_items.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>

namespace {

// x265 keeps about two threads busy on a tile of 512 x 512 pixels (a row of blocks
// waits on the row above): more workers with fewer threads each code a grid fastest.
constexpr unsigned ThreadsAWorker = 2;

// What libheif wrote of a tile is read back at once; it can only fail to read if
// libheif wrote what it cannot read itself.
[[noreturn]] void unreadableTile()
{
    throw EncodeFailure(QStringLiteral("the picture could not be encoded as HEIF (a tile did not read back)"));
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
                unreadableTile();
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
            unreadableTile();
        packets.emplace_back(reader.rest().first(qint64(length)).toByteArray());
        reader.skip(qint64(length));
    }
}

// What the encoder handed libheif for a file's primary picture, read back from the file.
HeifCodedTile codedPrimary(const QByteArray &file, heif_compression_format compression)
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

    HeifCodedTile tile;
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

} // namespace

HeifTileEncoder::HeifTileEncoder(const HeifVariant &variant)
    : m_variant(variant)
    , m_tileVariant(variant)
{
    m_tileVariant.gridTile = QSize();
    // Under a limit on the address space, as many workers as their threads' stacks
    // leave room for: each runs itself, the encoder's frame thread and its pool.
    constexpr unsigned ThreadsOfAWorker = ThreadsAWorker + 2;
    const unsigned wanted = std::max(1u, unsigned(QThread::idealThreadCount()) / ThreadsAWorker);
    const unsigned allowed = threadsTheAddressSpaceAllows(wanted * ThreadsOfAWorker);
    m_workers = int(std::max(1u, allowed / ThreadsOfAWorker));
    m_threadsAWorker = m_workers > 1 ? ThreadsAWorker : int(std::clamp(allowed, 1u, unsigned(ThreadsAWorker)));
}

std::size_t HeifTileEncoder::encodersPeak(QSize picture) const
{
    const QSize grid = gridOf(picture);
    const int working = std::min(m_workers, grid.width() * grid.height());
    return size_t(working) * HeifWriter(m_tileVariant, m_threadsAWorker).encoderPeak(m_variant.gridTile);
}

QSize HeifTileEncoder::gridOf(QSize picture) const
{
    const QSize tile = m_variant.gridTile;
    return QSize((picture.width() + tile.width() - 1) / tile.width(),
                 (picture.height() + tile.height() - 1) / tile.height());
}

QRect HeifTileEncoder::area(int column, int row) const
{
    const QSize tile = m_variant.gridTile;
    return QRect(QPoint(column * tile.width(), row * tile.height()), tile);
}

HeifTilePixels HeifTileEncoder::pixelsOf(const QImage &image, const QImage &deep, QRect area) const
{
    const bool deepTile = deep.size() == image.size();
    HeifTilePixels tile{image.copy(area), deepTile ? deep.copy(area) : QImage()};
    if (tile.image.isNull() || tile.deep.isNull() == deepTile)
        throw std::bad_alloc();
    return tile;
}

HeifCodedTile HeifTileEncoder::codedTile(const QImage &image, const QImage &deep, QRect area, int quality) const
{
    const HeifTilePixels tile = pixelsOf(image, deep, area);
    const QByteArray file = HeifWriter(m_tileVariant, m_threadsAWorker).encoded(tile.image, tile.deep, quality);
    return codedPrimary(file, m_variant.compression);
}

std::vector<HeifCodedTile> HeifTileEncoder::coded(const QImage &image, const QImage &deep, int quality) const
{
    const QSize grid = gridOf(image.size());
    const int columns = grid.width();
    const int count = columns * grid.height();
    std::vector<HeifCodedTile> tiles(static_cast<size_t>(count));
    std::vector<std::exception_ptr> failures(tiles.size());
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) {
            try {
                tiles[size_t(i)] = codedTile(image, deep, area(i % columns, i / columns), quality);
            } catch (...) {
                failures[size_t(i)] = std::current_exception();
                // The save fails with it: the other workers take no more tiles.
                next.store(count);
            }
        }
    };
    {
        ThreadGroup helpers;
        for (int i = 1; i < std::min(m_workers, count) && helpers.start(work); ++i) { }
        work();
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return tiles;
}
