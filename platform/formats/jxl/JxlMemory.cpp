// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlMemory.h"

#include <cstdlib>

// The manager carries this object's own address, which allocate casts back to set m_ranOut, so the
// object must outlive libjxl's use.
JxlMemory::JxlMemory()
    : m_manager{this, &JxlMemory::allocate, &JxlMemory::release}
{ }

void *JxlMemory::allocate(void *opaque, size_t size)
{
    void *address = std::malloc(size);
    if (!address)
        static_cast<JxlMemory *>(opaque)->m_ranOut = true;
    return address;
}

void JxlMemory::release(void *, void *address)
{
    std::free(address);
}
