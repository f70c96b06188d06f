// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryReserve.h"

#include <sys/mman.h>

bool MemoryReserve::take(std::size_t bytes)
{
    release();
    // Mapped without access or backing: it costs no memory, only the address space it
    // stands for, which the limit counts.
    void *start = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED)
        return false;
    m_start = start;
    m_bytes = bytes;
    return true;
}

void MemoryReserve::release()
{
    if (m_start != nullptr)
        ::munmap(m_start, m_bytes);
    m_start = nullptr;
    m_bytes = 0;
}

bool MemoryReserve::fits(std::size_t bytes)
{
    MemoryReserve probe;
    return probe.take(bytes);
}
