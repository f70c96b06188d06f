// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/memory_manager.h>

// libjxl's allocations, through malloc, noting a refusal: libjxl reports running out
// of memory as any other error, and only this tells it apart from a damaged file.
class JxlMemory
{
public:
    JxlMemory();
    JxlMemory(const JxlMemory &) = delete;
    JxlMemory &operator=(const JxlMemory &) = delete;

    const JxlMemoryManager *manager() const { return &m_manager; }
    bool ranOut() const { return m_ranOut; }

private:
    static void *allocate(void *opaque, size_t size);
    static void release(void *opaque, void *address);

    JxlMemoryManager m_manager;
    bool m_ranOut = false;
};
