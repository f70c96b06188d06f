// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifCodec.h"

#include "HeifErrors.h"
#include "HeifFileType.h"
#include "HeifHandles.h"
#include "HeifItemBoxes.h"
#include "HeifPixels.h"
#include "HeifQuality.h"
#include "HeifVariant.h"
#include "HeifWriter.h"
#include "PictureMetadata.h"

#include <QThread>
#include <QtEndian>

#include <libheif/heif_items.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr int DeepestBits = 12; // the most either encoder writes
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
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (const heif_item_id id : ids) {
        if (contentType && qstrcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized);
        checkDecoded(heif_image_handle_get_metadata(handle, id, block.data()));
        return block;
    }
    return {};
}

// HEIF's EXIF item begins with the offset of the TIFF header from the end of that
// offset (often past an "Exif\0\0" prefix); the block is kept from the header on.
QByteArray exifBlock(const QByteArray &item)
{
    constexpr qsizetype offsetSize = 4;
    if (item.size() < offsetSize)
        return {};
    const quint32 offset = qFromBigEndian<quint32>(item.constData());
    if (offset > quint32(item.size() - offsetSize))
        return {};
    return item.sliced(offsetSize + qsizetype(offset));
}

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

// Tiles as the picture is shown, turned and cropped as it is.
QSize gridTile(const heif_context *context, const heif_image_handle *handle)
{
    if (heif_item_get_item_type(context, heif_image_handle_get_item_id(handle)) != heif_fourcc('g', 'r', 'i', 'd'))
        return {};
    heif_image_tiling tiling{};
    if (heif_image_handle_get_image_tiling(handle, 1, &tiling).code != heif_error_Ok)
        return {};
    return QSize(int(tiling.tile_width), int(tiling.tile_height));
}

void readColourDescription(const heif_image_handle *handle, HeifVariant &variant)
{
    heif_color_profile_nclx *nclx = nullptr;
    const heif_error nclxRead = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // libheif hands over the profile even when it refuses the values in it.
    const HeifNclx owned(nclx);
    if (nclxRead.code == heif_error_Ok && nclx)
        variant.nclx = *nclx;
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        variant.icc = QByteArray(qsizetype(iccSize), Qt::Uninitialized);
        checkDecoded(heif_image_handle_get_raw_color_profile(handle, variant.icc.data()));
        if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_rICC)
            variant.iccType = heif_color_profile_type_rICC;
    }
}

// RGB coded as it is (the identity matrix) has no chroma to subsample: a file that
// says both is one libheif reads but no encoder writes back.
bool samplingFitsTheMatrix(const HeifVariant &variant)
{
    return !variant.nclx || variant.nclx->matrix_coefficients != heif_matrix_coefficients_RGB_GBR
        || variant.chroma == HeifChroma::Yuv444 || variant.monochrome();
}

std::shared_ptr<HeifVariant> variantOf(const QByteArray &file, const QList<QByteArray> &brands,
                                       const heif_context *context, const heif_image_handle *handle)
{
    auto variant = std::make_shared<HeifVariant>();
    const HeifCodedPrimary coded = codedPrimary(file);
    // The coded picture's own configuration decides; the brands only where it is not found.
    const bool av1 = coded.coding == HeifCoding::Unknown ? brands.contains("avif") : coded.coding == HeifCoding::Av1;
    variant->compression = av1 ? heif_compression_AV1 : heif_compression_HEVC;
    variant->bitDepth = heif_image_handle_get_luma_bits_per_pixel(handle);
    if (variant->bitDepth != 8 && variant->bitDepth != 10 && variant->bitDepth != DeepestBits)
        throw DecodeFailure(variant->bitDepth < 8 ? DecodeProblem::Damaged : DecodeProblem::UnsupportedVariant);
    if (coded.chroma != HeifChroma::Unknown)
        variant->chroma = coded.chroma;
    variant->codedBytes = coded.codedBytes;
    variant->alpha = heif_image_handle_has_alpha_channel(handle);
    variant->premultipliedAlpha = variant->alpha && heif_image_handle_is_premultiplied_alpha(handle);
    readColourDescription(handle, *variant);
    variant->lossless = variant->chroma == HeifChroma::Yuv444 && variant->nclx
        && variant->nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
    variant->exif = exifBlock(metadataBlock(handle, "Exif"));
    variant->xmp = metadataBlock(handle, "mime", "application/rdf+xml");
    variant->thumbnailSide = thumbnailSide(handle);
    variant->gridTile = gridTile(context, handle);
    if (!samplingFitsTheMatrix(*variant))
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    return variant;
}

HeifImage decodedImage(const heif_image_handle *handle, const HeifVariant &variant)
{
    const HeifDecodingOptions options(heif_decoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    options->convert_hdr_to_8bit = 0;
    heif_image *image = nullptr;
    // Grey as it is coded, so that it is written back unconverted; libheif 1.15 gives
    // a grid of grey tiles only in colour.
    if (variant.monochrome()
        && heif_decode_image(handle, &image, heif_colorspace_monochrome, heif_chroma_monochrome, options.get()).code
            == heif_error_Ok)
        return HeifImage(image);
    const heif_chroma chroma = variant.bitDepth > 8
        ? (variant.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (variant.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    checkDecoded(heif_decode_image(handle, &image, heif_colorspace_RGB, chroma, options.get()));
    return HeifImage(image);
}

} // namespace

bool HeifCodec::recognises(const QByteArray &head) const
{
    return namesHeifPicture(fileTypeBrands(head));
}

bool HeifCodec::startsCutShort(const QByteArray &head) const
{
    return startsAsFileTypeBox(head);
}

Picture HeifCodec::decode(const QByteArray &file) const
{
    const QList<QByteArray> brands = fileTypeBrands(file);
    if (namesImageSequence(brands))
        throw DecodeFailure(DecodeProblem::SeveralPictures);
    const HeifContext context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    heif_context_set_max_decoding_threads(context.get(), QThread::idealThreadCount());
    checkDecoded(
        heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr));
    if (const int pictures = heif_context_get_number_of_top_level_images(context.get()); pictures > 1)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, pictures);
    const HeifImageHandle handle = primaryHandle(context.get());
    checkDeclaredSize(QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())));

    std::shared_ptr<HeifVariant> variant = variantOf(file, brands, context.get(), handle.get());
    const HeifImage decoded = decodedImage(handle.get(), *variant);
    readPictureProperties(decoded.get(), *variant);
    HeifPixels pixels = picturePixels(decoded.get(), *variant);
    if (!variant->lossless)
        takeQualitySample(pixels.image, pixels.deep, *variant);
    Picture picture;
    picture.kind.fileFormat = PictureFormat::Heif;
    picture.kind.pixelFormat = pixels.image.format();
    picture.image = std::move(pixels.image);
    picture.deep = std::move(pixels.deep);
    picture.kind.variant = std::move(variant);
    return picture;
}

QByteArray HeifCodec::encode(const Picture &picture) const
{
    const auto &variant = variantReadBy<HeifVariant>(*this, picture);
    const int quality = variant.lossless ? 0 : estimatedQuality(variant);
    const QSize size = picture.image.size();
    HeifFileExtras extras{0, exifForResult(variant.exif, size), xmpForResult(variant.xmp)};
    // A thumbnail no smaller than the picture, or one a few pixels thin (as a damaged
    // file may declare), would show nothing the picture does not: then none is made.
    const int longer = std::max(size.width(), size.height()), shorter = std::min(size.width(), size.height());
    if (variant.thumbnailSide < longer && qint64(shorter) * variant.thumbnailSide / longer >= ThinnestThumbnail)
        extras.thumbnailSide = variant.thumbnailSide;
    return HeifWriter(variant).encoded(picture.image, picture.deep, quality, extras);
}
