// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifPlanes.h"

#include "HeifErrors.h"

#include <new>

// Adds a plane to an image under construction and returns its writable memory, which stays the
// image's own; a null plane becomes std::bad_alloc.
uint8_t *writtenPlane(heif_image *image, heif_channel channel, QSize size, int bitDepth, int *stride)
{
    checkEncoded(heif_image_add_plane(image, channel, size.width(), size.height(), bitDepth));
    uint8_t *bits = heif_image_get_plane(image, channel, stride);
    if (!bits)
        throw std::bad_alloc();
    return bits;
}
