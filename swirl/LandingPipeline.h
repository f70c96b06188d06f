// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LandingBlock.h"
#include "ThreadGroup.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// Computes blocks of landings ahead of the one thread that uses them, on helper
// threads, into a bounded ring of slots: the blocks come out in order, each exactly
// as computeBlock fills it, however many helpers there are. The using thread computes
// a block itself when no helper has taken it yet, so zero helpers is a plain serial
// loop. No helper outlives the pipeline, also when its user leaves by an exception.
// The slots come from the caller, sized in advance, so that no block can run out of
// memory on a helper thread.
class LandingPipeline
{
public:
    // computeBlock(block, out) fills out for that block without allocating; it runs on
    // several threads at once, for different blocks.
    using ComputeBlock = std::function<void(std::size_t block, LandingBlock &out)>;

    // At most slotStorage.size() blocks are computed ahead; helpers beyond what the blocks
    // and slots can keep busy are not started, nor those the system refuses.
    LandingPipeline(std::span<LandingBlock> slotStorage, std::size_t blockCount, unsigned helpers,
                    ComputeBlock computeBlock);
    ~LandingPipeline();
    LandingPipeline(const LandingPipeline &) = delete;
    LandingPipeline &operator=(const LandingPipeline &) = delete;

    // Blocks are taken strictly in order 0, 1, 2, ... and released in the same order; a
    // user may hold two at once (with at least two slots), so that it works on the next
    // block while it finishes with the one before. A block stays valid until release().
    // Waits at most patience for a helper to finish the block: null when it is not yet
    // ready, and the same block is asked for again.
    const LandingBlock *take(std::size_t block, std::chrono::milliseconds patience);
    void release(std::size_t block);

private:
    static constexpr std::size_t NotReady = static_cast<std::size_t>(-1);

    void help();
    LandingBlock &slotOf(std::size_t block) { return m_slots[block % m_slots.size()]; }
    bool slotFreeFor(std::size_t block) const { return block < m_released + m_slots.size(); }

    const std::size_t m_blockCount;
    const ComputeBlock m_computeBlock;
    const std::span<LandingBlock> m_slots;

    std::mutex m_mutex;
    std::condition_variable m_blockReady; // the user waits for its next block
    std::condition_variable m_slotFreed; // helpers wait for room or for the end
    std::vector<std::size_t> m_slotHolds; // the block each slot holds once computed
    std::size_t m_nextUnclaimed = 0;
    std::size_t m_released = 0;
    bool m_stopping = false;

    ThreadGroup m_helpers; // last: joined before anything they use goes
};
