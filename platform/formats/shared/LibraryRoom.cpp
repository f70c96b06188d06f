// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibraryRoom.h"

#include <cstdlib>
#include <new>

// Through a volatile pointer, so that the compiler cannot drop an allocation nothing reads.
static void *(*volatile const allocate)(size_t) = std::malloc;

bool hasRoomFor(std::size_t bytes)
{
    void *room = allocate(bytes);
    std::free(room);
    return room != nullptr;
}

void requireRoomFor(std::size_t bytes)
{
    if (!hasRoomFor(bytes))
        throw std::bad_alloc();
}

bool memoryIsShort()
{
    return !hasRoomFor(ShortOfMemoryMargin);
}
