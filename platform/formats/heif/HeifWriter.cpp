// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifWriter.h"

#include "AddressSpaceShare.h"
#include "HeifAuxiliaryCoder.h"
#include "HeifErrors.h"
#include "HeifItemBoxes.h"
#include "HeifLibrary.h"
#include "HeifPixels.h"
#include "HeifPrecodedEncoder.h"
#include "HeifTileEncoder.h"
#include "LibraryRoom.h"

#include <QThread>

#include <libheif/heif_items.h>
#include <libheif/heif_properties.h>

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

HeifWriter::HeifWriter(const HeifVariant &variant, int encoderThreads)
    : m_variant(variant)
    , m_encoderThreads(encoderThreads > 0 ? encoderThreads : heifThreadCount())
    , m_hevcPoolThreads(encoderThreads > 0 ? encoderThreads
                                           : int(threadsTheAddressSpaceAllows(HevcThreadsACore
                                                                              * unsigned(QThread::idealThreadCount()))))
{ }

void HeifWriter::setChroma(heif_encoder *encoder) const
{
    if (!m_variant.monochrome())
        checkEncoded(heif_encoder_set_parameter_string(encoder, "chroma", chromaName(m_variant.chroma)));
}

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
    setChroma(encoder);
    // x265 keeps a pool of its own over every core the machine has, even those the
    // process may not run on, unless told how many threads the room was counted for;
    // the AV1 encoder takes a count.
    const int threads = m_encoderThreads;
    if (m_variant.compression == heif_compression_HEVC) {
        checkEncoded(heif_encoder_set_parameter_string(encoder, "x265:pools",
                                                       QByteArray::number(m_hevcPoolThreads).constData()));
        if (threads < QThread::idealThreadCount())
            checkEncoded(heif_encoder_set_parameter_string(encoder, "x265:frame-threads", "1"));
    }
    if (m_variant.compression == heif_compression_AV1) {
        checkEncoded(heif_encoder_set_parameter_integer(encoder, "threads", threads));
        if (m_variant.lossless && m_variant.alpha)
            checkEncoded(heif_encoder_set_parameter_boolean(encoder, "lossless-alpha", 1));
    }
    return owned;
}

HeifEncodingOptions HeifWriter::encodingOptions(std::optional<heif_color_profile_nclx> &nclx) const
{
    HeifEncodingOptions options(heif_encoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    // The file's own matrix, range and primaries for the conversion from RGB, so that
    // its colours, and a lossless file's exactness, come back as they were.
    nclx = m_variant.nclx;
    options->output_nclx_profile = nclx ? &*nclx : nullptr;
    options->save_two_colr_boxes_when_ICC_and_nclx_available = nclx && !m_variant.icc.isEmpty();
    // libheif leaves the nclx box out of HEIC files unless told otherwise, as Apple's
    // readers once refused it: a file that had one keeps it, one without stays without.
    options->macOS_compatibility_workaround_no_nclx_profile = !nclx;
    return options;
}

size_t HeifWriter::encoderPeak(QSize size) const
{
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    const size_t bytesAPixel = m_variant.bitDepth > 8 ? 2 * EncoderBytesAPixel : EncoderBytesAPixel;
    const bool hevc = m_variant.compression == heif_compression_HEVC;
    const size_t fixedBytes = hevc ? 0 : Av1EncoderFixedBytes;
    return pixels * bytesAPixel + fixedBytes
        + size_t(hevc ? m_hevcPoolThreads : m_encoderThreads) * EncoderBytesAThread;
}

HeifImageHandle HeifWriter::added(heif_context *context, QImage image, QImage deep, int quality) const
{
    const QSize tile = m_variant.gridTile;
    // libheif codes each tile's alpha beside the tile, where readers do not look for a
    // grid's: a grid with alpha is written as one picture, its alpha kept.
    if (!tile.isEmpty() && !m_variant.alpha && (image.width() > tile.width() || image.height() > tile.height()))
        return addedGrid(context, image, deep, quality);
    requireRoomFor(encoderPeak(image.size()));
    const HeifEncoder encoder = encoderAt(context, quality);
    std::optional<heif_color_profile_nclx> nclx;
    const HeifEncodingOptions options = encodingOptions(nclx);
    const HeifImage pixels = heifImageOf(image, deep, m_variant);
    // A picture handed over was the last holder of its pixels: they go before the
    // encoder takes its own copy.
    image = QImage();
    deep = QImage();
    heif_image_handle *handle = nullptr;
    checkEncoded(heif_context_encode_image(context, pixels.get(), encoder.get(), options.get(), &handle));
    return HeifImageHandle(handle);
}

// A picture coded ahead, handed to libheif as it would have coded it.
HeifImageHandle HeifWriter::addedPrecoded(heif_context *context, const QImage &image, const QImage &deep,
                                          const HeifCodedPicture &coded) const
{
    const HeifEncoder precoded = HeifPrecodedEncoder::encoderFor(context, m_variant.compression);
    setChroma(precoded.get());
    std::optional<heif_color_profile_nclx> nclx;
    const HeifEncodingOptions options = encodingOptions(nclx);
    const HeifImage pixels = heifImageOf(image, deep, m_variant);
    const HeifPrecodedEncoder::Handing handing(coded);
    heif_image_handle *handle = nullptr;
    checkEncoded(heif_context_encode_image(context, pixels.get(), precoded.get(), options.get(), &handle));
    return HeifImageHandle(handle);
}

// The tiles are coded side by side first, then handed to libheif one by one as it
// would code them, each with its pixels for the properties it gives a tile; only one
// tile's pixels are held at a time beside the picture and the coded tiles.
HeifImageHandle HeifWriter::addedGrid(heif_context *context, const QImage &image, const QImage &deep, int quality) const
{
    const HeifTileEncoder tileEncoder(m_variant);
    const QSize layout = tileEncoder.gridOf(image.size());
    const int columns = layout.width(), rows = layout.height();
    const std::vector<HeifCodedPicture> coded = tileEncoder.coded(image, deep, quality);

    const HeifEncoder precoded = HeifPrecodedEncoder::encoderFor(context, m_variant.compression);
    setChroma(precoded.get());
    std::optional<heif_color_profile_nclx> nclx;
    const HeifEncodingOptions options = encodingOptions(nclx);
    heif_image_handle *grid = nullptr;
    checkEncoded(heif_context_add_grid_image(context, uint32_t(image.width()), uint32_t(image.height()),
                                             uint32_t(columns), uint32_t(rows), options.get(), &grid));
    HeifImageHandle owned(grid);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const HeifTilePixels tile = tileEncoder.pixelsOf(image, deep, tileEncoder.area(column, row));
            const HeifImage pixels = heifImageOf(tile.image, tile.deep, m_variant);
            const HeifPrecodedEncoder::Handing handing(coded[size_t(row * columns + column)]);
            checkEncoded(heif_context_add_image_tile(context, grid, uint32_t(column), uint32_t(row), pixels.get(),
                                                     precoded.get()));
        }
    }
    return owned;
}

// libheif scales what it is given to the side itself, but its call that would take a
// thumbnail made here attaches the two pictures the wrong way round (1.19 and 1.23
// alike). It is given the result smoothly scaled to twice the side instead: never the
// whole picture at its depth a second time, for a grid of 48 megapixels. Scaled before
// the primary is coded, which may let the whole picture go.
HeifPixels HeifWriter::thumbnailPixels(const QImage &image, const QImage &deep, int side) const
{
    const QSize size = image.size().boundedTo(image.size().scaled(2 * side, 2 * side, Qt::KeepAspectRatio));
    const bool deepPixels = deep.size() == image.size();
    HeifPixels small{image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                     deepPixels ? deep.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QImage()};
    if (small.image.isNull() || small.deep.isNull() == deepPixels)
        throw std::bad_alloc();
    return small;
}

void HeifWriter::addThumbnail(heif_context *context, const heif_image_handle *primary, const HeifPixels &small,
                              int side, int quality) const
{
    const HeifImage pixels = heifImageOf(small.image, small.deep, m_variant);
    const HeifEncoder encoder = encoderAt(context, quality);
    std::optional<heif_color_profile_nclx> nclx;
    const HeifEncodingOptions options = encodingOptions(nclx);
    heif_image_handle *thumbnail = nullptr;
    checkEncoded(
        heif_context_encode_thumbnail(context, pixels.get(), primary, encoder.get(), options.get(), side, &thumbnail));
    heif_image_handle_release(thumbnail);
}

// Coded as its own variant says, then tied to the primary as its auxiliary picture with
// the properties and metadata items it had; hidden, as phones mark it.
heif_item_id HeifWriter::addAuxiliary(heif_context *context, const heif_image_handle *primary,
                                      const HeifAuxiliaryPicture &picture)
{
    const HeifAuxiliary &auxiliary = *picture.auxiliary;
    const HeifWriter writer(*auxiliary.variant);
    const HeifImageHandle handle = picture.coded.packets.empty()
        ? writer.added(context, picture.image, picture.deep, picture.quality)
        : writer.addedPrecoded(context, picture.image, picture.deep, picture.coded);
    const heif_item_id id = heif_image_handle_get_item_id(handle.get());
    checkEncoded(heif_context_add_item_reference(context, heif_fourcc('a', 'u', 'x', 'l'), id,
                                                 heif_image_handle_get_item_id(primary)));
    for (const HeifPropertyBox &property : auxiliary.properties) {
        // An extended type's own 16 bytes lead its payload; libheif takes them apart.
        constexpr qsizetype UuidSize = 16;
        const bool extended = property.type == "uuid";
        if (property.type.size() != 4 || (extended && property.payload.size() < UuidSize))
            continue;
        const QByteArray payload = extended ? property.payload.sliced(UuidSize) : property.payload;
        const auto *type = reinterpret_cast<const uint8_t *>(property.type.constData());
        checkEncoded(heif_item_add_raw_property(
            context, id, heif_fourcc(type[0], type[1], type[2], type[3]),
            extended ? reinterpret_cast<const uint8_t *>(property.payload.constData()) : nullptr,
            reinterpret_cast<const uint8_t *>(payload.constData()), size_t(payload.size()), property.essential,
            nullptr));
    }
    for (const HeifMetadataItem &item : auxiliary.metadata) {
        checkEncoded(heif_context_add_generic_metadata(
            context, handle.get(), item.data.constData(), int(item.data.size()), item.type.constData(),
            item.contentType.isEmpty() ? nullptr : item.contentType.constData()));
    }
    return id;
}

QByteArray HeifWriter::encoded(QImage image, QImage deep, int quality, const HeifFileExtras &extras) const
{
    loadHeifPlugins();
    const HeifContext context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    const HeifPixels thumbnail
        = extras.thumbnailSide > 0 ? thumbnailPixels(image, deep, extras.thumbnailSide) : HeifPixels();
    const HeifImageHandle primary = added(context.get(), std::move(image), std::move(deep), quality);
    checkEncoded(heif_context_set_primary_image(context.get(), primary.get()));
    if (extras.thumbnailSide > 0)
        addThumbnail(context.get(), primary.get(), thumbnail, extras.thumbnailSide, quality);
    if (!extras.exif.isEmpty())
        checkEncoded(heif_context_add_exif_metadata(context.get(), primary.get(), extras.exif.constData(),
                                                    int(extras.exif.size())));
    if (!extras.xmp.isEmpty())
        checkEncoded(heif_context_add_XMP_metadata(context.get(), primary.get(), extras.xmp.constData(),
                                                   int(extras.xmp.size())));

    QList<quint64> hidden;
    if (extras.auxiliaries) {
        for (const HeifAuxiliaryPicture &auxiliary : extras.auxiliaries->coded())
            hidden.append(addAuxiliary(context.get(), primary.get(), auxiliary));
    }

    QByteArray bytes;
    heif_writer writer{1, appended};
    checkEncoded(heif_context_write(context.get(), &writer, &bytes));
    giveBackCodecMemory();
    return hidden.isEmpty() ? bytes : withHiddenItems(std::move(bytes), hidden);
}
