// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifWriter.h"

#include "HeifErrors.h"

#include <QThread>

#include <new>

namespace {

const char *chromaName(HeifChroma chroma)
{
    switch (chroma) {
    case HeifChroma::Yuv422:
        return "422";
    case HeifChroma::Yuv444:
        return "444";
    default:
        return "420";
    }
}

// Called back from inside libheif: no exception may go through its C interface.
heif_error appended(heif_context *, const void *data, size_t size, void *bytes)
{
    try {
        static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(data), qsizetype(size));
    } catch (const std::bad_alloc &) {
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

} // namespace

HeifWriter::HeifWriter(const HeifVariant &variant)
    : m_variant(variant)
{ }

HeifEncoder HeifWriter::encoderAt(heif_context *context, int quality) const
{
    heif_encoder *encoder = nullptr;
    checkEncoded(heif_context_get_encoder_for_format(context, m_variant.compression, &encoder));
    HeifEncoder owned(encoder);
    heif_encoder_set_logging_level(encoder, 0);
    if (m_variant.lossless) {
        checkEncoded(heif_encoder_set_lossless(encoder, 1));
    } else {
        checkEncoded(heif_encoder_set_lossy_quality(encoder, quality));
    }
    if (!m_variant.monochrome())
        checkEncoded(heif_encoder_set_parameter_string(encoder, "chroma", chromaName(m_variant.chroma)));
    // x265 keeps a pool of its own over every core; the AV1 encoder takes a count.
    if (m_variant.compression == heif_compression_AV1) {
        checkEncoded(heif_encoder_set_parameter_integer(encoder, "threads", QThread::idealThreadCount()));
        if (m_variant.lossless && m_variant.alpha)
            checkEncoded(heif_encoder_set_parameter_boolean(encoder, "lossless-alpha", 1));
    }
    return owned;
}

QByteArray HeifWriter::encoded(const heif_image *image, int quality, const HeifFileExtras &extras) const
{
    const HeifContext context(heif_context_alloc());
    const HeifEncodingOptions options(heif_encoding_options_alloc());
    if (!context || !options)
        throw std::bad_alloc();
    const HeifEncoder encoder = encoderAt(context.get(), quality);
    // The file's own matrix, range and primaries for the conversion from RGB, so that
    // its colours, and a lossless file's exactness, come back as they were.
    std::optional<heif_color_profile_nclx> nclx = m_variant.nclx;
    options->output_nclx_profile = nclx ? &*nclx : nullptr;
    options->save_two_colr_boxes_when_ICC_and_nclx_available = nclx && !m_variant.icc.isEmpty();
    // libheif leaves the nclx box out of HEIC files unless told otherwise, as Apple's
    // readers once refused it: a file that had one keeps it, one without stays without.
    options->macOS_compatibility_workaround_no_nclx_profile = !nclx;

    heif_image_handle *handle = nullptr;
    checkEncoded(heif_context_encode_image(context.get(), image, encoder.get(), options.get(), &handle));
    const HeifImageHandle primary(handle);
    if (extras.thumbnailSide > 0) {
        heif_image_handle *thumbnail = nullptr;
        checkEncoded(heif_context_encode_thumbnail(context.get(), image, primary.get(), encoder.get(), options.get(),
                                                   extras.thumbnailSide, &thumbnail));
        heif_image_handle_release(thumbnail);
    }
    if (!extras.exif.isEmpty())
        checkEncoded(heif_context_add_exif_metadata(context.get(), primary.get(), extras.exif.constData(),
                                                    int(extras.exif.size())));
    if (!extras.xmp.isEmpty())
        checkEncoded(heif_context_add_XMP_metadata(context.get(), primary.get(), extras.xmp.constData(),
                                                   int(extras.xmp.size())));

    QByteArray bytes;
    heif_writer writer{1, appended};
    checkEncoded(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}
