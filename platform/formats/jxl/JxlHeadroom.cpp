// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlHeadroom.h"

#include <cstdlib>
#include <new>

// Through a volatile pointer, so that the compiler cannot drop an allocation nothing reads.
static void *(*volatile const allocate)(size_t) = std::malloc;

void requireRoomFor(JxlWork work, QSize size)
{
    const auto bytes = size_t(size.width()) * size_t(size.height()) * size_t(work);
    void *room = allocate(bytes);
    if (!room)
        throw std::bad_alloc();
    std::free(room);
}
