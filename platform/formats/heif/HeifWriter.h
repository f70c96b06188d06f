// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifHandles.h"
#include "HeifVariant.h"

#include <QByteArray>

// What a file holds beside its primary picture; nothing by default.
struct HeifFileExtras
{
    int thumbnailSide = 0; // a thumbnail made from the picture, this long; 0 for none
    QByteArray exif, xmp;
};

// Encodes pictures into HEIF files as the variant says: its codec, sampling, and
// lossless or at a quality, on every core the encoder can use.
class HeifWriter
{
public:
    explicit HeifWriter(const HeifVariant &variant);

    // A whole file holding the picture as its primary image at quality (ignored when
    // lossless), and the extras.
    QByteArray encoded(const heif_image *image, int quality, const HeifFileExtras &extras = {}) const;

private:
    HeifEncoder encoderAt(heif_context *context, int quality) const;

    const HeifVariant &m_variant;
};
