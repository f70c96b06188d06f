// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifErrors.h"

#include "HeifHandles.h"
#include "LibraryRoom.h"
#include "PictureCodec.h"

#include <new>

void checkDecoded(const heif_error &error)
{
    // libheif's own check of a declared size, made before it takes any memory; it
    // comes as an allocation error.
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded)
        throw DecodeFailure(DecodeProblem::TooLarge);
    switch (error.code) {
    case heif_error_Ok:
        return;
    case heif_error_Memory_allocation_error:
        throw std::bad_alloc();
    case heif_error_Unsupported_feature:
    case heif_error_Unsupported_filetype:
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    default:
        break;
    }
    // A picture coded with a codec for which this libheif has no decoder (JPEG or
    // uncompressed items, say) is a kind of the format, not damage.
    if (error.code == heif_error_Decoder_plugin_error && error.subcode == heif_suberror_Unsupported_codec)
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    if (memoryIsShort())
        throw std::bad_alloc();
    throw DecodeFailure(DecodeProblem::Damaged);
}

namespace {

// What the primary picture's 'ispe' box declares, read again with libheif's size limit
// lifted: a read takes no memory for pixels, whatever the size. Empty when even that
// read fails.
QSize declaredSize(const QByteArray &file)
{
    const HeifContext context(heif_context_alloc());
    if (!context)
        return {};
    heif_context_get_security_limits(context.get())->max_image_size_pixels = 0;
    heif_image_handle *primary = nullptr;
    if (heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr).code
            != heif_error_Ok
        || heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return {};
    const HeifImageHandle owned(primary);
    return QSize(heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary));
}

} // namespace

void checkRead(const heif_error &error, const QByteArray &file)
{
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded)
        throw DecodeFailure(DecodeProblem::TooLarge, declaredSize(file));
    checkDecoded(error);
}

void checkEncoded(const heif_error &error)
{
    if (error.code == heif_error_Ok)
        return;
    if (error.code == heif_error_Memory_allocation_error || memoryIsShort())
        throw std::bad_alloc();
    throw EncodeFailure(
        QStringLiteral("the picture could not be encoded as HEIF (%1)").arg(QString::fromUtf8(error.message)));
}
