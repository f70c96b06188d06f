// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlagMap.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;

// A map smaller than a huge page keeps to ordinary pages: on a huge one it would take
// the whole page, mostly empty, and it spans too few pages for their translations to miss.
bool onHugePages(std::size_t flags)
{
    return flags >= HugePage;
}

std::size_t mappedSize(std::size_t flags)
{
    return onHugePages(flags) ? (flags + HugePage - 1) / HugePage * HugePage + HugePage
                              : std::max<std::size_t>(flags, 1);
}
} // namespace

// Straight from the system, which hands out pages already clear, and only when first
// touched: the map is cleared once, by the writers that use it, never by a pass of
// its own before the walk.
FlagMap::FlagMap(int width, int height)
    : m_width(static_cast<std::size_t>(width))
    , m_flags(nullptr, Free{0})
{
    const std::size_t size = m_width * static_cast<std::size_t>(height);
    const std::size_t mapped = mappedSize(size);
    void *memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    if (!onHugePages(size)) {
        m_flags = std::unique_ptr<unsigned char[], Free>(static_cast<unsigned char *>(memory), Free{mapped, memory});
        return;
    }
    // Huge pages must start on a huge-page boundary: the mapping has one page to spare.
    auto *start = static_cast<unsigned char *>(memory);
    auto *aligned = reinterpret_cast<unsigned char *>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1)
                                                      / HugePage * HugePage);
    m_flags = std::unique_ptr<unsigned char[], Free>(aligned, Free{mapped, start});
    // Only a hint: without huge pages the map works the same, just slower.
    madvise(aligned, mapped - HugePage, MADV_HUGEPAGE);
}

void FlagMap::Free::operator()(unsigned char *) const
{
    munmap(mapping, size);
}
