// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifTileEncoder.h"

#include "AddressSpaceShare.h"
#include "HeifCodedPackets.h"
#include "HeifWriter.h"
#include "LibraryRoom.h"
#include "ThreadGroup.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>

namespace {

// x265 keeps fewer than its two threads busy on a tile of 512 x 512 pixels (a row of
// blocks waits on the row above, and the tile's start and end run on one): twice as
// many workers as cores keep every core busy, coding a 12 MP grid in 1.5 s on five
// cores where one worker for two cores took 5.3 s. Beyond about a dozen, more workers
// were no faster and only added their encoders' memory, some 8 MiB each.
constexpr unsigned ThreadsAWorker = 2;
constexpr unsigned WorkersACore = 2;
constexpr unsigned MostWorkers = 12;

} // namespace

HeifTileEncoder::HeifTileEncoder(const HeifVariant &variant)
    : m_variant(variant)
    , m_tileVariant(variant)
{
    m_tileVariant.gridTile = QSize();
    // Under a limit on the address space, as many workers as their threads' stacks
    // leave room for: each runs itself, the encoder's frame thread and its pool.
    constexpr unsigned ThreadsOfAWorker = ThreadsAWorker + 2;
    const unsigned wanted = std::clamp(unsigned(QThread::idealThreadCount()) * WorkersACore, 1u, MostWorkers);
    const unsigned allowed = threadsTheAddressSpaceAllows(wanted * ThreadsOfAWorker);
    m_workers = int(std::max(1u, allowed / ThreadsOfAWorker));
    m_threadsAWorker = m_workers > 1 ? ThreadsAWorker : int(std::clamp(allowed, 1u, unsigned(ThreadsAWorker)));
}

// As many of the workers as there are tiles for and room for their encoders, halved
// until there is; one worker's room is required.
int HeifTileEncoder::workersTheRoomAllows(int tiles) const
{
    const size_t eachPeak = HeifWriter(m_tileVariant, m_threadsAWorker).encoderPeak(m_variant.gridTile);
    int workers = std::min(m_workers, tiles);
    while (workers > 1 && !hasRoomFor(size_t(workers) * eachPeak))
        workers /= 2;
    requireRoomFor(size_t(workers) * eachPeak);
    return workers;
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

HeifCodedPicture HeifTileEncoder::codedTile(const QImage &image, const QImage &deep, QRect area, int quality) const
{
    const HeifTilePixels tile = pixelsOf(image, deep, area);
    const QByteArray file = HeifWriter(m_tileVariant, m_threadsAWorker).encoded(tile.image, tile.deep, quality);
    return packetsOfPrimary(file, m_variant.compression);
}

std::vector<HeifCodedPicture> HeifTileEncoder::coded(const QImage &image, const QImage &deep, int quality) const
{
    const QSize grid = gridOf(image.size());
    const int columns = grid.width();
    const int count = columns * grid.height();
    const int workers = workersTheRoomAllows(count);
    std::vector<HeifCodedPicture> tiles(static_cast<size_t>(count));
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
        for (int i = 1; i < workers && helpers.start(work); ++i) { }
        work();
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return tiles;
}
