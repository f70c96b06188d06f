// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libheif/heif.h>

#include <QImage>

// A picture that describes the primary pixel by pixel, at its own size, turned,
// mirrored and cropped as the primary's own 'irot', 'imir' and 'clap' turn, mirror and
// crop it (a crop scaled to the picture's size), in their order: so that it still lies
// over the upright primary.
QImage transformedAsPrimary(const heif_context *context, const heif_image_handle *primary, QImage picture);
