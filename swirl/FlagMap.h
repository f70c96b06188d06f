// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One byte a pixel, all clear at first: which destination pixels a sample has already
// landed on. The walk reads and sets flags all round a ring for every ring, so on a
// photo the flags span thousands of pages; they are kept on huge pages where the
// system allows, which spares the walk most of its address-translation misses.
class FlagMap
{
public:
    // Throws std::bad_alloc when there is not enough memory.
    FlagMap(int width, int height);

    unsigned char &at(int x, int y) { return m_flags[static_cast<std::size_t>(y) * m_width + x]; }
    // Gives the memory back; the map is empty afterwards.
    void release() { m_flags.reset(); }

private:
    struct Free
    {
        std::size_t size;
        void *mapping = nullptr;
        void operator()(unsigned char *flags) const;
    };

    std::size_t m_width;
    std::unique_ptr<unsigned char[], Free> m_flags;
};
