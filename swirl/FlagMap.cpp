#include "FlagMap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
} // namespace

FlagMap::FlagMap(int width, int height)
    : m_width(static_cast<std::size_t>(width))
{
    const std::size_t size = m_width * static_cast<std::size_t>(height);
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
    auto *flags = static_cast<unsigned char *>(std::aligned_alloc(HugePage, rounded > 0 ? rounded : HugePage));
    if (!flags)
        throw std::bad_alloc();
    // Only a hint: without huge pages the map works the same, just slower.
    madvise(flags, rounded, MADV_HUGEPAGE);
    std::memset(flags, 0, size);
    m_flags.reset(flags);
}

void FlagMap::Free::operator()(unsigned char *flags) const
{
    std::free(flags);
}
