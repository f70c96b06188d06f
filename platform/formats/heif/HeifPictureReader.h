// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifHandles.h"
#include "HeifPixels.h"
#include "HeifVariant.h"

#include <QByteArray>
#include <QList>

#include <memory>

// One picture item of a file (the primary, or one of its auxiliary pictures) read as
// what it is written back as: its codec, depth, sampling, alpha, colour description,
// grid and coded size, and its pixels.
struct HeifReadPicture
{
    std::shared_ptr<HeifVariant> variant;
    HeifPixels pixels;
};

enum class HeifTransforms { Applied, Ignored };

// Pictures of a kind no encoder writes back are refused; the brands decide the codec
// only where the item's own configuration is not found.
HeifReadPicture readHeifPicture(const QByteArray &file, const QList<QByteArray> &brands, const heif_context *context,
                                const heif_image_handle *handle, HeifTransforms transforms = HeifTransforms::Applied);
