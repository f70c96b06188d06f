// SPDX-License-Identifier: GPL-3.0-or-later
#include "LandingPipeline.h"

#include <algorithm>

LandingPipeline::LandingPipeline(std::span<LandingBlock> slotStorage, std::size_t blockCount, unsigned helpers,
                                 ComputeBlock computeBlock)
    : m_blockCount(blockCount)
    , m_computeBlock(std::move(computeBlock))
    , m_slots(slotStorage)
    , m_slotHolds(slotStorage.size(), NotReady)
{
    // The user computes the first block itself, and each helper needs a slot of its own.
    const std::size_t helperCount
        = std::min({std::size_t(helpers), blockCount > 0 ? blockCount - 1 : 0, slotStorage.size()});

    // When the system refuses one, the helpers running, and the user, do the rest.
    for (std::size_t i = 0; i < helperCount && m_helpers.start([this] { help(); }); ++i) { }
}

LandingPipeline::~LandingPipeline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_slotFreed.notify_all();
    m_helpers.join();
}

void LandingPipeline::help()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_slotFreed.wait(
            lock, [this] { return m_stopping || m_nextUnclaimed >= m_blockCount || slotFreeFor(m_nextUnclaimed); });
        if (m_stopping || m_nextUnclaimed >= m_blockCount)
            return;
        const std::size_t block = m_nextUnclaimed++;
        lock.unlock();
        m_computeBlock(block, slotOf(block));
        lock.lock();
        m_slotHolds[block % m_slots.size()] = block;
        m_blockReady.notify_one();
    }
}

const LandingBlock *LandingPipeline::take(std::size_t block, std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_mutex);
    if (m_nextUnclaimed == block) {
        // Every helper is busy further on or waiting for room: quicker done than waited for.
        ++m_nextUnclaimed;
        lock.unlock();
        m_computeBlock(block, slotOf(block));
        return &slotOf(block);
    }
    if (!m_blockReady.wait_for(lock, patience, [&] { return m_slotHolds[block % m_slots.size()] == block; }))
        return nullptr;
    return &slotOf(block);
}

void LandingPipeline::release(std::size_t block)
{
    {
        const std::lock_guard lock(m_mutex);
        m_slotHolds[block % m_slots.size()] = NotReady;
        m_released = block + 1;
    }
    m_slotFreed.notify_one();
}
