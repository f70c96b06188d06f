// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifAuxiliaries.h"

#include "AuxiliaryPixelBudget.h"
#include "HeifErrors.h"
#include "HeifHandles.h"
#include "HeifItemBoxes.h"
#include "HeifItemTransforms.h"
#include "HeifPictureReader.h"
#include "PictureCodec.h"

#include <algorithm>
#include <vector>

namespace {

// What the encoder writes anew for the picture it codes, or the transforms applied at
// the reading: every other property goes back as it was.
bool writtenAnew(const QByteArray &type)
{
    // An 'auxC' box, which tells a depth map from a gain map, is not listed and so goes back; an
    // 'hvcC' describes the old coded stream and would be false beside a new one.
    static const QList<QByteArray> anew{"hvcC", "av1C", "ispe", "pixi", "colr", "irot", "imir",
                                        "clap", "pasp", "clli", "mdcv", "a1op", "a1lx", "lsel"};
    return anew.contains(type);
}

QList<HeifMetadataItem> metadataItems(const heif_image_handle *handle)
{
    QList<HeifMetadataItem> items;
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    // A negative count, cast straight to size_t, would ask for an enormous vector.
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    for (const heif_item_id id : ids) {
        HeifMetadataItem item{
            heif_image_handle_get_metadata_type(handle, id), heif_image_handle_get_metadata_content_type(handle, id),
            QByteArray(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized)};
        // The call takes no length, so the buffer must already have the size the library gave for
        // this same item.
        checkDecoded(heif_image_handle_get_metadata(handle, id, item.data.data()));
        items.append(std::move(item));
    }
    return items;
}

HeifAuxiliary auxiliaryOf(const QByteArray &file, const heif_image_handle *handle, std::shared_ptr<HeifVariant> variant)
{
    HeifAuxiliary auxiliary;
    auxiliary.variant = std::move(variant);
    for (HeifPropertyBox &property : itemPropertyBoxes(file, heif_image_handle_get_item_id(handle))) {
        if (!writtenAnew(property.type))
            auxiliary.properties.append(std::move(property));
    }
    auxiliary.metadata = metadataItems(handle);
    return auxiliary;
}

} // namespace

void readHeifAuxiliaries(const QByteArray &file, const QList<QByteArray> &brands, const heif_context *context,
                         const heif_image_handle *primary, Picture &picture, HeifVariant &variant)
{
    // Counting and listing must use the same filter, or ids would have the wrong length for what
    // is listed.
    constexpr int NotAlpha = LIBHEIF_AUX_IMAGE_FILTER_OMIT_ALPHA;
    const int count = heif_image_handle_get_number_of_auxiliary_images(primary, NotAlpha);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_auxiliary_image_IDs(primary, NotAlpha, ids.data(), count);
    // One budget, set by the primary's size, is shared by the auxiliaries, so picture must already
    // hold the primary's image.
    AuxiliaryPixelBudget budget(picture.image.size());
    for (const heif_item_id id : ids) {
        heif_image_handle *handle = nullptr;
        if (heif_image_handle_get_auxiliary_image_handle(primary, id, &handle).code != heif_error_Ok)
            continue;
        const HeifImageHandle owned(handle);
        // The size is the one declared before any transform, and it is checked before a pixel is
        // decoded.
        const QSize declared(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
        if (!budget.admits(declared))
            continue;
        try {
            // Turned and cropped by the primary's transforms rather than its own, which
            // phones do not always repeat on it.
            HeifReadPicture read = readHeifPicture(file, brands, context, handle, HeifTransforms::Ignored);
            // The deep image, when there is one, is the one kept, so that more than 8 bits a
            // channel reach the encoder.
            const QImage &pixels = read.pixels.deep.isNull() ? read.pixels.image : read.pixels.deep;
            const QImage upright = transformedAsPrimary(context, primary, pixels);
            // Reading and turning come before either list grows: a failure there leaves both lists
            // equally long, and the encoder pairs them by index.
            variant.auxiliaries.push_back(auxiliaryOf(file, handle, std::move(read.variant)));
            picture.auxiliary.append(upright);
            // Taken only after success, so a picture that failed to decode uses up nothing of what
            // later ones may claim.
            budget.take(declared);
        } catch (const DecodeFailure &failure) {
            // A damaged or unsupported auxiliary is dropped and the photo still opens; running out
            // of memory ends the whole reading.
            if (failure.problem() == DecodeProblem::OutOfMemory)
                throw;
        }
    }
}
