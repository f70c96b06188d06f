// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifCodec.h"

#include "HeifAuxiliaries.h"
#include "HeifAuxiliaryCoder.h"
#include "HeifErrors.h"
#include "HeifFileType.h"
#include "HeifHandles.h"
#include "HeifLibrary.h"
#include "HeifPictureReader.h"
#include "HeifQuality.h"
#include "HeifVariant.h"
#include "HeifWriter.h"
#include "MetadataContainers.h"
#include "PictureMetadata.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Decoding reads a HEIF file's primary picture through libheif and keeps what else the file needs
// (Exif, XMP, thumbnail size, auxiliary pictures) in a HeifVariant that travels with the Picture.
// Encoding takes that variant back, so it works only on a picture this codec has read. Files with
// several pictures are refused before any pixels are decoded. When writing, the auxiliary pictures
// are set going first, then the primary's quality is found, and last the writer puts everything
// into one file.
constexpr int ThinnestThumbnail = 8;

HeifImageHandle primaryHandle(heif_context *context)
{
    heif_image_handle *handle = nullptr;
    checkDecoded(heif_context_get_primary_image_handle(context, &handle));
    return HeifImageHandle(handle);
}

// The first metadata block of the type (and, for "mime", of the content type).
QByteArray metadataBlock(const heif_image_handle *handle, const char *type, const char *contentType = nullptr)
{
    // The same type filter is used for the count and for the list, so ids has room for what is
    // listed.
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (const heif_item_id id : ids) {
        // Blocks of type "mime" can hold any content, so only the content type tells XMP from the
        // rest.
        if (contentType && qstrcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized);
        checkDecoded(heif_image_handle_get_metadata(handle, id, block.data()));
        return block;
    }
    // A missing block is no failure: the caller gets an empty array.
    return {};
}

// The longer side of the first thumbnail, so 320 for one of 320 x 240. With no thumbnail, or one
// that cannot be opened, it is 0, which makes encode write none.
int thumbnailSide(const heif_image_handle *handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(handle, &id, 1) < 1)
        return 0;
    heif_image_handle *thumbnail = nullptr;
    if (heif_image_handle_get_thumbnail(handle, id, &thumbnail).code != heif_error_Ok)
        return 0;
    const HeifImageHandle owned(thumbnail);
    return std::max(heif_image_handle_get_width(thumbnail), heif_image_handle_get_height(thumbnail));
}

} // namespace

Picture HeifCodec::decode(const QByteArray &file) const
{
    const QList<QByteArray> brands = fileTypeBrands(file);
    if (namesImageSequence(brands))
        throw DecodeFailure(DecodeProblem::SeveralPictures);
    loadHeifPlugins();
    const HeifContext context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    heif_context_set_max_decoding_threads(context.get(), heifThreadCount());
    // The context keeps pointing into file's bytes instead of copying them, so file must outlive
    // it and every handle taken from it.
    checkRead(heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr),
              file);
    if (const int pictures = heif_context_get_number_of_top_level_images(context.get()); pictures > 1)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, pictures);
    const HeifImageHandle handle = primaryHandle(context.get());
    // Checked on the declared size, before the decoder allocates anything for the pixels.
    checkDeclaredSize(QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())));

    HeifReadPicture read = readHeifPicture(file, brands, context.get(), handle.get());
    std::shared_ptr<HeifVariant> variant = std::move(read.variant);
    // HEIF puts a four-byte offset ahead of the Exif data, so the block is not usable as it
    // stands.
    variant->exif = exifFromOffsetBox(metadataBlock(handle.get(), "Exif"));
    variant->xmp = metadataBlock(handle.get(), "mime", "application/rdf+xml");
    variant->thumbnailSide = thumbnailSide(handle.get());
    Picture picture;
    picture.kind.fileFormat = PictureFormat::Heif;
    // Read before the next line moves the image away.
    picture.kind.pixelFormat = read.pixels.image.format();
    picture.image = std::move(read.pixels.image);
    picture.deep = std::move(read.pixels.deep);
    // Needs picture.image in place, since its size sets the pixel budget, and variant not yet
    // moved into the picture, since the auxiliaries are added to it.
    readHeifAuxiliaries(file, brands, context.get(), handle.get(), picture, *variant);
    picture.kind.variant = std::move(variant);
    return picture;
}

void HeifCodec::encode(Picture picture, ByteSink &sink) const
{
    const auto &variant = variantReadBy<HeifVariant>(*this, picture);
    // What the decoders' and the swirl's threads freed is kept in their arenas.
    giveBackCodecMemory();
    const QSize size = picture.image.size();
    // Pictures that no longer match the variant's (none handed back) are left out.
    std::vector<HeifAuxiliaryPicture> auxiliaries;
    if (size_t(picture.auxiliary.size()) == variant.auxiliaries.size()) {
        for (size_t i = 0; i < variant.auxiliaries.size(); ++i) {
            const HeifAuxiliary &auxiliary = variant.auxiliaries[i];
            const QImage &pixels = picture.auxiliary[qsizetype(i)];
            // A deep auxiliary is handed on twice, as an 8-bit copy and at its full depth; one of
            // 8 bits leaves the deep image null.
            const bool deep = auxiliary.variant->bitDepth > 8;
            auxiliaries.push_back({&auxiliary,
                                   deep ? pixels.convertToFormat(QImage::Format_RGB32) : pixels,
                                   deep ? pixels : QImage(),
                                   0,
                                   {}});
        }
    }
    // Built before the quality search below, because its constructor may start the helper thread
    // that codes the auxiliaries meanwhile.
    HeifAuxiliaryCoder auxiliaryCoder(std::move(auxiliaries), HeifWriter(variant).encoderPeak(size));
    const int quality = variant.lossless ? 0 : estimatedQuality(variant);
    HeifFileExtras extras{0, exifForResult(variant.exif, size), xmpForResult(variant.xmp), &auxiliaryCoder};
    // A thumbnail no smaller than the picture, or one a few pixels thin (as a damaged
    // file may declare), would show nothing the picture does not: then none is made.
    const int longer = std::max(size.width(), size.height()), shorter = std::min(size.width(), size.height());
    // The thumbnail's shorter side is worked out in whole pixels: with a side of 320, a 4000 x
    // 3000 picture gives 240 and gets one, while 4000 x 60 gives 4 and gets none.
    if (variant.thumbnailSide < longer && qint64(shorter) * variant.thumbnailSide / longer >= ThinnestThumbnail)
        extras.thumbnailSide = variant.thumbnailSide;
    // The images are moved out here, so nothing after this may use them; size was taken earlier
    // for that reason.
    sink.append(HeifWriter(variant).encoded(std::move(picture.image), std::move(picture.deep), quality, extras));
}
