// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Address space held back, unused, so that it is there when something that must not
// fail needs it: a message box after memory has run out, or a library that crashes
// rather than fail when an allocation is refused (fontconfig does). Under a limit on
// the address space, holding it is what counts; nothing of it is ever touched.
class MemoryReserve
{
public:
    MemoryReserve() = default;
    ~MemoryReserve() { release(); }
    MemoryReserve(const MemoryReserve &) = delete;
    MemoryReserve &operator=(const MemoryReserve &) = delete;

    // Holds bytes more; false when the system refuses them, and nothing more is held.
    bool take(std::size_t bytes);
    // Gives all of it back.
    void release();

    // Whether bytes are free now, given back at once.
    static bool fits(std::size_t bytes);

private:
    void *m_start = nullptr;
    std::size_t m_bytes = 0;
};
