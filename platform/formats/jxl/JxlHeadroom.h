// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

// libjxl 0.7 takes the memory of its image planes past its memory manager and stops
// the whole program when one is refused: its room is asked for before it decodes or
// encodes a picture (see LibraryRoom.h).
// What libjxl takes a pixel, at most, as measured with libjxl 0.7's own tools:
enum class JxlWork {
    Decode = 24,
    LossyEncode = 48,
    LosslessEncode = 72,
};

void requireRoomFor(JxlWork work, QSize size);
