// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

// libjxl 0.7 takes the memory of its image planes past its memory manager and stops
// the whole program when one is refused. So before it decodes or encodes a picture, the
// memory it will take at most is asked for once and given back at once: where there
// is not that much, std::bad_alloc is thrown and the shortage is reported instead.
// What libjxl takes a pixel, at most, as measured with libjxl 0.7's own tools:
enum class JxlWork {
    Decode = 24,
    LossyEncode = 48,
    LosslessEncode = 72,
};

void requireRoomFor(JxlWork work, QSize size);
