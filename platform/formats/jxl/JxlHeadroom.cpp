// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlHeadroom.h"

#include "LibraryRoom.h"

void requireRoomFor(JxlWork work, QSize size)
{
    requireRoomFor(size_t(size.width()) * size_t(size.height()) * size_t(work));
}
