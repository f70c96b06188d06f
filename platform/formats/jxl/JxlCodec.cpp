// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlCodec.h"

#include "JxlDecoding.h"
#include "JxlDistance.h"
#include "JxlEncoding.h"
#include "LibraryChatterSilenced.h"
#include "LibraryRoom.h"
#include "MetadataContainers.h"
#include "PictureMetadata.h"

#include <new>

Picture JxlCodec::decode(const QByteArray &file) const
{
    // libjxl names the line of its source that found a fault in a file on standard error.
    const LibraryChatterSilenced silenced;
    JxlDecoded decoded;
    try {
        decoded = decodedJxl(file);
    } catch (const DecodeFailure &failure) {
        // libjxl's threads report a refused allocation as a broken stream, wherever
        // the decode meets it.
        if (failure.problem() == DecodeProblem::Damaged && memoryIsShort())
            throw std::bad_alloc();
        throw;
    }
    if (!decoded.variant->lossless)
        keepMeasuredSample(*decoded.variant, decoded.picture.image, decoded.picture.deep, decoded.codestreamBytes);
    decoded.picture.kind.variant = std::move(decoded.variant);
    return std::move(decoded.picture);
}

void JxlCodec::encode(const Picture picture, ByteSink &sink) const
{
    const LibraryChatterSilenced silenced;
    const auto &variant = variantReadBy<JxlVariant>(*this, picture);
    std::vector<JxlBox> boxes;
    if (const QByteArray exif = exifForResult(variant.exif, picture.image.size()); !exif.isEmpty())
        boxes.push_back({"Exif", offsetBoxOfExif(exif), variant.exifCompressed});
    if (const QByteArray xmp = xmpForResult(variant.xmp); !xmp.isEmpty())
        boxes.push_back({"xml ", xmp, variant.xmpCompressed});
    const float distance = variant.lossless ? 0 : estimatedDistance(variant);
    sink.append(encodedJxl(picture.image, picture.deep, variant, distance, boxes));
}
