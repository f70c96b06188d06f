// SPDX-License-Identifier: GPL-3.0-or-later
#include "BandWriters.h"

#include <algorithm>

namespace {
// Writer threads follow one shared count of blocks handed over, and each publishes how many it has
// written. The slowest band decides what written() reports. Without writers, handOver() does the
// writing itself and publishes the count for band 0.
constexpr std::size_t Stopped = static_cast<std::size_t>(-1);
} // namespace

BandWriters::BandWriters(unsigned writers, WriteBand writeBand)
    : m_writeBand(std::move(writeBand))
    , m_requested(writers)
    , m_writtenByBand(new std::atomic<std::size_t>[std::max(writers, 1u)] { })
{
    // A writer reads the band count only after it has seen its first block, which is
    // handed over after the count is final.
    for (unsigned band = 0; band < m_requested && m_writers.start([this, band] { work(band); }); ++band) { }
    // If 2 of 4 writers start, there are 2 bands; if none does, the one band left is the caller's.
    m_bands = std::max(1u, unsigned(m_writers.size()));
}

BandWriters::~BandWriters()
{
    // Set before the count, so that a writer woken by Stopped, which exceeds every block number,
    // finds the flag and leaves.
    m_stopping.store(true);
    m_handedOver.store(Stopped, std::memory_order_release);
    m_handedOver.notify_all();
    m_writers.join();
}

void BandWriters::handOver(std::size_t block)
{
    if (m_writers.size() == 0) {
        m_writeBand(0, block);
        m_writtenByBand[0].store(block + 1, std::memory_order_release);
        return;
    }
    m_handedOver.store(block + 1, std::memory_order_release);
    m_handedOver.notify_all();
}

std::size_t BandWriters::written() const
{
    std::size_t blocks = Stopped;
    for (unsigned band = 0; band < m_bands; ++band)
        blocks = std::min(blocks, m_writtenByBand[band].load(std::memory_order_acquire));
    return blocks;
}

bool BandWriters::waitUntilWritten(std::size_t blocks, std::chrono::milliseconds patience) const
{
    std::unique_lock lock(m_writtenMutex);
    return m_blockWritten.wait_for(lock, patience, [&] { return written() >= blocks; });
}

void BandWriters::work(unsigned band)
{
    for (std::size_t block = 0;; ++block) {
        // A count of 3 lets blocks 0 to 2 through. The wait returns at once if the count has moved
        // on since it was loaded, so no hand-over is missed.
        for (std::size_t handed; (handed = m_handedOver.load(std::memory_order_acquire)) <= block;)
            m_handedOver.wait(handed, std::memory_order_acquire);
        // Blocks handed over but not yet begun are dropped here: a caller that needs them waits
        // for them before destruction.
        if (m_stopping.load())
            return;
        m_writeBand(band, block);
        {
            const std::lock_guard lock(m_writtenMutex);
            m_writtenByBand[band].store(block + 1, std::memory_order_release);
        }
        m_blockWritten.notify_all();
    }
}
