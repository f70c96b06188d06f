// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebPCodec.h"

#include "MetadataContainers.h"
#include "PictureMetadata.h"
#include "Vp8Quality.h"

#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Turns a still WebP file into a Picture and back through libwebp, so that a saved picture stays
// close to the file it came from. Decoding checks the header, takes metadata and coding parameters
// out through a demuxer, then decodes the pixels; what is not pixels travels with the picture as a
// WebPVariant. Encoding takes that variant back, compresses the image with its settings, and
// builds a container with a mux only where there is metadata to carry. Failures leave as
// exceptions, with a lack of memory kept apart from damaged or unsupported data.
constexpr int DefaultLossyQuality = 75; // libwebp's own default

// Filled by decode() and read by encode(). The defaults stand wherever the file gives no value,
// for example the quality of a lossless picture.
struct WebPVariant : FormatVariant
{
    bool lossless = false;
    bool alpha = false;
    int quality = DefaultLossyQuality;
    int alphaCompression = 1; // 0: stored as it is, 1: lossless-compressed
    bool alphaFiltered = false;
    // Serves as the size to aim at when a lossy picture is encoded again; 0 means no frame was
    // read and turns that search off.
    qsizetype frameSize = 0; // the picture's own chunks, metadata left out
    QByteArray icc, exif, xmp;
};

struct DemuxerDeleter
{
    void operator()(WebPDemuxer *demuxer) const { WebPDemuxDelete(demuxer); }
};
struct MuxDeleter
{
    void operator()(WebPMux *mux) const { WebPMuxDelete(mux); }
};

// Expects a status other than VP8_STATUS_OK, since whatever is not named here counts as damage.
[[noreturn]] void failDecode(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        throw std::bad_alloc();
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    default:
        throw DecodeFailure(DecodeProblem::Damaged);
    }
}

// Gives the first chunk of that name, or an empty array when there is none. The name must have
// four characters, hence the trailing space in "XMP ". The bytes are copied, so they outlive both
// the iterator and the demuxer.
QByteArray chunkOf(const WebPDemuxer *demuxer, const char *fourcc)
{
    WebPChunkIterator chunk;
    QByteArray bytes;
    if (WebPDemuxGetChunk(demuxer, fourcc, 1, &chunk))
        bytes = QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return bytes;
}

// The frame's chunks (ALPH, then VP8 or VP8L), each with its 8-byte header.
struct FrameChunk
{
    QByteArrayView fourcc;
    QByteArrayView payload;
};

// The views point into frame and hold only as long as its bytes do. A chunk that claims more than
// what is left ends the walk, and those found before it are kept.
std::vector<FrameChunk> frameChunks(QByteArrayView frame)
{
    constexpr qsizetype chunkHeader = 8;
    std::vector<FrameChunk> chunks;
    qsizetype position = 0;
    while (frame.size() - position >= chunkHeader) {
        // Widened to 64 bits, so that a size above the signed 32-bit range does not turn negative
        // and slip past the check below.
        const qint64 size = qFromLittleEndian<quint32>(frame.data() + position + 4);
        if (size > frame.size() - position - chunkHeader)
            break;
        chunks.push_back({frame.sliced(position, 4), frame.sliced(position + chunkHeader, size)});
        // Chunks are padded to an even length: a payload of 5 bytes moves on by 8 + 5 + 1 = 14. If
        // the last pad byte is absent, position ends one past the end, the remainder is -1 and the
        // loop stops.
        position += chunkHeader + size + (size & 1);
    }
    return chunks;
}

void readFrameVariant(const WebPDemuxer *demuxer, WebPVariant &variant)
{
    WebPIterator frame;
    if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
        const QByteArrayView bytes(reinterpret_cast<const char *>(frame.fragment.bytes),
                                   qsizetype(frame.fragment.size));
        variant.frameSize = bytes.size();
        for (const FrameChunk &chunk : frameChunks(bytes)) {
            if (chunk.fourcc == "ALPH" && !chunk.payload.isEmpty()) {
                // The lowest two bits give the compression, the next two the filter: 0x05 gives
                // compression 1 and filter 1, so filtered. Which filter it was is not kept, only
                // that there was one.
                const quint8 header = quint8(chunk.payload[0]);
                variant.alphaCompression = header & 0x03;
                variant.alphaFiltered = ((header >> 2) & 0x03) != 0;
            } else if (chunk.fourcc == "VP8 ") {
                variant.quality = vp8Quality(chunk.payload).value_or(DefaultLossyQuality);
            }
        }
    }
    WebPDemuxReleaseIterator(&frame);
}

// libwebp decodes straight into the image's own memory, so size must be the one the file declares.
QImage decodedPixels(const QByteArray &file, QSize size)
{
    QImage pixels(size, QImage::Format_RGBA8888);
    if (pixels.isNull())
        throw std::bad_alloc();
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    config.output.colorspace = MODE_RGBA; // not premultiplied, as ARGB32 is not
    // Marks the buffer as the caller's, so that WebPFreeDecBuffer below leaves the image's memory
    // alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.bits();
    config.output.u.RGBA.stride = int(pixels.bytesPerLine());
    config.output.u.RGBA.size = size_t(pixels.sizeInBytes());
    const VP8StatusCode status
        = WebPDecode(reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        failDecode(status);
    return pixels;
}

[[noreturn]] void failEncode(WebPEncodingError error)
{
    if (error == VP8_ENC_ERROR_OUT_OF_MEMORY)
        throw std::bad_alloc();
    throw EncodeFailure(QStringLiteral("the picture could not be encoded as WebP"));
}

// Gives a complete WebP file without metadata, not a bare bitstream; encode() relies on this when
// it passes the result on unchanged.
QByteArray encodedOnce(const QImage &rgba, bool alpha, const WebPConfig &config)
{
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        failEncode(VP8_ENC_ERROR_INVALID_CONFIGURATION);
    // Must be set before the import, which goes by it to fill either ARGB or YUV planes; lossless
    // coding needs ARGB.
    picture.use_argb = 1;
    picture.width = rgba.width();
    picture.height = rgba.height();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const int stride = int(rgba.bytesPerLine());
    const bool imported = alpha ? WebPPictureImportRGBA(&picture, rgba.constBits(), stride)
                                : WebPPictureImportRGBX(&picture, rgba.constBits(), stride);
    const bool encoded = imported && WebPEncode(&config, &picture);
    // A failed import never reaches the encoder, so it sets no encoder error to go by and is
    // reported as a lack of memory.
    const WebPEncodingError error = imported ? picture.error_code : VP8_ENC_ERROR_OUT_OF_MEMORY;
    QByteArray bytes;
    if (encoded)
        bytes = QByteArray(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    // Thrown only after picture and writer are freed, as neither has a destructor to do it.
    if (!encoded)
        failEncode(error);
    return bytes;
}

// Relative to target, which must not be 0: against 100, a size of 108 is off by 0.08 and near
// enough, one of 85 is off by 0.15 and far.
bool isFarFrom(qsizetype size, qsizetype target)
{
    constexpr double closeEnough = 0.10;
    return std::abs(double(size) / double(target) - 1) > closeEnough;
}

// Encodes once at the variant's quality and, for a lossy picture whose size misses the file's by
// more than a tenth, a second time towards that size. From 100000 bytes, a first result of 112000
// is off by 0.12 and is redone.
QByteArray encodedFrame(const QImage &image, const WebPVariant &variant)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        failEncode(VP8_ENC_ERROR_INVALID_CONFIGURATION);
    config.lossless = variant.lossless;
    // Lossless: libwebp's default effort, with every colour kept, also where nothing shows.
    // Lossy: the file's own quality, so that its quantisers, and with them the size, stay.
    config.quality = variant.lossless ? 75 : float(variant.quality);
    config.exact = variant.lossless;
    config.alpha_compression = variant.alphaCompression;
    config.alpha_filtering = variant.alphaFiltered ? 1 : 0;
    // 100 keeps the alpha values exact, also in a lossy picture.
    config.alpha_quality = 100;
    config.thread_level = 1;

    const QImage rgba = image.convertToFormat(variant.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (rgba.isNull())
        throw std::bad_alloc();
    QByteArray frame = encodedOnce(rgba, variant.alpha, config);
    // The quality read from the header misses where another encoder, or content that
    // libwebp's segments split unevenly, set the quantisers: then libwebp's own search
    // for the file's size, from that quality on, does better in size and in picture.
    if (!variant.lossless && variant.frameSize > 0 && isFarFrom(frame.size(), variant.frameSize)) {
        config.target_size = int(std::min<qsizetype>(variant.frameSize, INT_MAX));
        // libwebp closes in on a target size from pass to pass, so the search needs several.
        config.pass = 6;
        // Replaces the first result without comparing the two.
        frame = encodedOnce(rgba, variant.alpha, config);
    }
    return frame;
}

// Borrows the array's memory: the array must outlive the result, and WebPDataClear must not be
// called on it, as that would free memory libwebp does not own.
WebPData dataOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

} // namespace

Picture WebPCodec::decode(const QByteArray &file) const
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes, size_t(file.size()), &features); status != VP8_STATUS_OK)
        failDecode(status);
    const QSize size(features.width, features.height);
    // Comes before decodedPixels() allocates an image of the size the header declares.
    checkDeclaredSize(size);
    const WebPData data{bytes, size_t(file.size())};
    const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
    if (!demuxer)
        throw DecodeFailure(DecodeProblem::Damaged);
    // An animation is refused even with a single frame; only with more than one does the failure
    // carry their number.
    if (features.has_animation) {
        const int frames = int(WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT));
        if (frames > 1)
            throw DecodeFailure(DecodeProblem::SeveralPictures, {}, frames);
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    }

    auto variant = std::make_shared<WebPVariant>();
    // In WebPGetFeatures, format 1 is lossy and 2 is lossless.
    variant->lossless = features.format == 2;
    variant->alpha = features.has_alpha;
    variant->icc = chunkOf(demuxer.get(), "ICCP");
    // Kept without the prefix some writers copy in from JPEG, as WebP has it.
    variant->exif = withoutExifPrefix(chunkOf(demuxer.get(), "EXIF"));
    variant->xmp = chunkOf(demuxer.get(), "XMP ");
    readFrameVariant(demuxer.get(), *variant);

    const QImage pixels = decodedPixels(file, size);
    Picture picture;
    picture.kind.fileFormat = PictureFormat::WebP;
    picture.kind.pixelFormat = variant->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    picture.image = turnedUpright(pixels.convertToFormat(picture.kind.pixelFormat), exifOrientation(variant->exif));
    // One check for both steps above: a null image is taken as a lack of memory.
    if (picture.image.isNull())
        throw std::bad_alloc();
    // Moved last, because the lines above still read the alpha flag and the EXIF through this
    // pointer.
    picture.kind.variant = std::move(variant);
    return picture;
}

void WebPCodec::encode(const Picture picture, ByteSink &sink) const
{
    const auto &variant = variantReadBy<WebPVariant>(*this, picture);
    const QByteArray frame = encodedFrame(picture.image, variant);
    const QByteArray exif = exifForResult(variant.exif, picture.image.size());
    const QByteArray xmp = xmpForResult(variant.xmp);
    // With nothing to add, the encoder's output is already the finished file and no container is
    // built.
    if (variant.icc.isEmpty() && exif.isEmpty() && xmp.isEmpty()) {
        sink.append(frame);
        return;
    }

    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
    if (!mux)
        throw std::bad_alloc();
    const WebPData frameData = dataOf(frame), iccData = dataOf(variant.icc), exifData = dataOf(exif),
                   xmpData = dataOf(xmp);
    constexpr int referenced = 0; // the QByteArrays outlive the mux
    // Each step runs only if those before it succeeded, and empty metadata is passed over rather
    // than written as an empty chunk.
    bool set = WebPMuxSetImage(mux.get(), &frameData, referenced) == WEBP_MUX_OK;
    set = set && (variant.icc.isEmpty() || WebPMuxSetChunk(mux.get(), "ICCP", &iccData, referenced) == WEBP_MUX_OK);
    set = set && (exif.isEmpty() || WebPMuxSetChunk(mux.get(), "EXIF", &exifData, referenced) == WEBP_MUX_OK);
    set = set && (xmp.isEmpty() || WebPMuxSetChunk(mux.get(), "XMP ", &xmpData, referenced) == WEBP_MUX_OK);
    WebPData assembled;
    // Needed before the test below, which may clear assembled without WebPMuxAssemble having run.
    WebPDataInit(&assembled);
    if (!set || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        WebPDataClear(&assembled);
        throw EncodeFailure(QStringLiteral("the picture's metadata could not be written into the WebP file"));
    }
    const QByteArray bytes(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    sink.append(bytes);
}
