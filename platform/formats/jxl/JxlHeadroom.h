// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

// libjxl 0.7 takes the memory of its image planes past its memory manager and stops
// the whole program when one is refused: its room is asked for before it decodes or
// encodes a picture (see LibraryRoom.h).
enum class JxlWork {
    Decode,
    Encode, // lossy or lossless alike
};

void requireRoomFor(JxlWork work, QSize size);
