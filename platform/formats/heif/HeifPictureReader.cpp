// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifPictureReader.h"

#include "HeifErrors.h"
#include "HeifItemBoxes.h"
#include "HeifQuality.h"
#include "PictureCodec.h"

#include <libheif/heif_items.h>

#include <new>

namespace {

constexpr int DeepestBits = 12; // the most either encoder writes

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
    const HeifCodedItem coded = codedItem(file, heif_image_handle_get_item_id(handle));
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
    variant->gridTile = gridTile(context, handle);
    if (!samplingFitsTheMatrix(*variant))
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    return variant;
}

HeifImage decodedImage(const heif_image_handle *handle, const HeifVariant &variant, HeifTransforms transforms)
{
    const HeifDecodingOptions options(heif_decoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    options->convert_hdr_to_8bit = 0;
    options->ignore_transformations = transforms == HeifTransforms::Ignored;
    heif_image *image = nullptr;
    // Grey as it is coded, so that it is written back unconverted; where libheif gives
    // it only in colour (a grid of grey tiles, once), in colour.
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

HeifReadPicture readHeifPicture(const QByteArray &file, const QList<QByteArray> &brands, const heif_context *context,
                                const heif_image_handle *handle, HeifTransforms transforms)
{
    HeifReadPicture read;
    read.variant = variantOf(file, brands, context, handle);
    const HeifImage decoded = decodedImage(handle, *read.variant, transforms);
    readPictureProperties(decoded.get(), *read.variant);
    read.pixels = picturePixels(decoded.get(), *read.variant);
    if (!read.variant->lossless)
        takeQualitySample(read.pixels.image, read.pixels.deep, *read.variant);
    return read;
}
