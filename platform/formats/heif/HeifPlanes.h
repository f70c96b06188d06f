// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <libheif/heif.h>

#include <cstdint>

// One sample of a plane row, one or two bytes (little-endian, as libheif lays out
// depths above eight).
inline void setSampleAt(uint8_t *row, int index, bool wide, uint32_t value)
{
    if (wide) {
        row[2 * index] = uint8_t(value);
        row[2 * index + 1] = uint8_t(value >> 8);
    } else {
        row[index] = uint8_t(value);
    }
}

// A new plane of the image at the depth, and its row length in bytes.
uint8_t *writtenPlane(heif_image *image, heif_channel channel, QSize size, int bitDepth, int *stride);
