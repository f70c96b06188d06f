#pragma once

#include "HeifHandles.h"
#include "HeifVariant.h"

#include <QByteArray>

// Encodes pictures into HEIF files as the variant says: its codec, sampling, and
// lossless or at a quality, on every core the encoder can use.
class HeifWriter
{
public:
    explicit HeifWriter(const HeifVariant &variant);

    // A whole file holding the picture as its primary image at quality (ignored when
    // lossless), with a new thumbnail and the metadata blocks when they are given.
    QByteArray encoded(const heif_image *image, int quality, const QByteArray &exif = {},
                       const QByteArray &xmp = {}) const;

private:
    HeifEncoder encoderAt(heif_context *context, int quality) const;

    const HeifVariant &m_variant;
};
