// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifVariant.h"
#include "Picture.h"

#include <libheif/heif.h>

#include <QByteArray>
#include <QList>

// Adds to the primary picture, already read into picture and variant, its auxiliary
// pictures other than alpha (depth maps, HDR gain maps, mattes, any other 'auxC' type),
// each at its own size and depth, upright as the primary is. One that cannot be read,
// or that claims more pixels than the photo could have, is left out, as a JPEG's are.
void readHeifAuxiliaries(const QByteArray &file, const QList<QByteArray> &brands, const heif_context *context,
                         const heif_image_handle *primary, Picture &picture, HeifVariant &variant);
