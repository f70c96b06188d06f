// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ThreadGroup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// Writes a sequence of blocks in bands, one writer thread a band, behind the thread
// that hands the blocks over, which does not wait for them. Every writer goes through
// the blocks in order, so bands that own disjoint pixels give exactly what writing
// every block in order on one thread gives, whatever the number of bands. The bands
// are as many as the writers the system lets start; with none, each block is written
// at once where it is handed over, a plain serial loop.
class BandWriters
{
public:
    // writeBand(band, block) writes that band of the block; it runs on several threads
    // at once, for different bands, and must not throw.
    using WriteBand = std::function<void(unsigned band, std::size_t block)>;

    BandWriters(unsigned writers, WriteBand writeBand);
    // Stops the writers wherever they are, and waits for them.
    ~BandWriters();
    BandWriters(const BandWriters &) = delete;
    BandWriters &operator=(const BandWriters &) = delete;

    // Known once constructed, before the first block is handed over.
    unsigned bands() const { return m_bands; }

    // Blocks are handed over in order 0, 1, 2, ...; what writeBand reads of a block must
    // be in place before it is.
    void handOver(std::size_t block);
    // How many blocks, from the first, every band has written.
    std::size_t written() const;
    // Waits at most patience for that many blocks to be written; answers whether they are.
    bool waitUntilWritten(std::size_t blocks, std::chrono::milliseconds patience) const;

private:
    void work(unsigned band);

    const WriteBand m_writeBand;
    const unsigned m_requested;
    unsigned m_bands = 1;
    std::atomic<std::size_t> m_handedOver{0};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<std::atomic<std::size_t>[]> m_writtenByBand;
    // Stored under the lock, so that a waiter never misses a band's block.
    mutable std::mutex m_writtenMutex;
    mutable std::condition_variable m_blockWritten;
    ThreadGroup m_writers; // last: joined before anything they use goes
};
