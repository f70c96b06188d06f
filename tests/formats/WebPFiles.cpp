// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebPFiles.h"

#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

// Makes WebP files from pictures and recipes with libwebp, and reads back what a given file holds.
// A still picture is encoded into memory, and a mux then wraps the encoded image with metadata
// chunks when the recipe has some; animations go through libwebp's animation encoder instead. In
// the other direction the bytes are read for format, alpha header, metadata and stored pixels.
// Results are copied into Qt's own containers before the libwebp memory behind them is released,
// so the order of the closing lines matters in these functions.
QByteArray encoded(const QImage &picture, const WebPConfig &config, bool alpha)
{
    const QImage rgba = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    WebPPicture frame;
    WebPPictureInit(&frame);
    // Set before the import, which looks at it to choose ARGB or YUV storage; lossless coding
    // needs ARGB to keep the exact colours.
    frame.use_argb = 1;
    frame.width = rgba.width();
    frame.height = rgba.height();
    if (alpha)
        WebPPictureImportRGBA(&frame, rgba.constBits(), int(rgba.bytesPerLine()));
    else
        WebPPictureImportRGBX(&frame, rgba.constBits(), int(rgba.bytesPerLine()));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    WebPEncode(&config, &frame);
    const QByteArray bytes(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&frame);
    return bytes;
}

// Copies the first chunk of that name, so the result outlives the demuxer; a file without one
// gives an empty array.
QByteArray chunk(const WebPDemuxer *demuxer, const char *fourcc)
{
    WebPChunkIterator iterator;
    QByteArray bytes;
    if (WebPDemuxGetChunk(demuxer, fourcc, 1, &iterator))
        bytes = QByteArray(reinterpret_cast<const char *>(iterator.chunk.bytes), qsizetype(iterator.chunk.size));
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

} // namespace

QByteArray webpFile(const QImage &picture, const WebPRecipe &recipe)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = recipe.lossless;
    config.quality = float(recipe.quality);
    config.method = recipe.method;
    config.sns_strength = recipe.spatialNoiseShaping;
    config.alpha_compression = recipe.alphaCompression;
    config.alpha_filtering = recipe.alphaFiltering;
    config.exact = recipe.exact;
    const QByteArray image = encoded(picture, config, recipe.alpha);
    // With no metadata the file stays as the encoder wrote it, without a pass through the mux.
    if (recipe.icc.isEmpty() && recipe.exif.isEmpty() && recipe.xmp.isEmpty())
        return image;
    WebPMux *mux = WebPMuxNew();
    const WebPData imageData{reinterpret_cast<const uint8_t *>(image.constData()), size_t(image.size())};
    // The 1 makes the mux keep its own copy of the data, here and for the chunks below.
    WebPMuxSetImage(mux, &imageData, 1);
    // Chunk names are four characters, hence the space in "XMP ". An empty array adds no chunk, so
    // it reads back as empty too.
    for (const auto &[fourcc, bytes] : {std::pair{"ICCP", recipe.icc}, {"EXIF", recipe.exif}, {"XMP ", recipe.xmp}}) {
        const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
        if (!bytes.isEmpty())
            WebPMuxSetChunk(mux, fourcc, &data, 1);
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    WebPMuxAssemble(mux, &assembled);
    const QByteArray file(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return file;
}

QByteArray animatedWebP(int frames)
{
    constexpr int side = 24;
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(side, side, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    for (int f = 0; f < frames; ++f) {
        QImage colour(side, side, QImage::Format_RGBA8888);
        // Hues are spread evenly, 0, 120 and 240 for three frames. They must differ, since the
        // animation encoder merges a frame equal to the one before it.
        colour.fill(QColor::fromHsv(f * 360 / frames, 200, 200));
        WebPPicture frame;
        WebPPictureInit(&frame);
        frame.use_argb = 1;
        frame.width = frame.height = side;
        WebPPictureImportRGBA(&frame, colour.constBits(), int(colour.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &frame, f * 100, &config);
        WebPPictureFree(&frame);
    }
    // The null frame only marks the end time, which gives the last picture its duration: three
    // frames start at 0, 100 and 200 ms and end at 300.
    WebPAnimEncoderAdd(encoder, nullptr, frames * 100, nullptr);
    WebPData assembled;
    WebPDataInit(&assembled);
    WebPAnimEncoderAssemble(encoder, &assembled);
    const QByteArray file(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    return file;
}

WebPFacts webpFacts(const QByteArray &file)
{
    WebPFacts facts;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()), &features)
        != VP8_STATUS_OK)
        return facts;
    // libwebp reports 1 for lossy and 2 for lossless.
    facts.lossless = features.format == 2;
    facts.alpha = features.has_alpha;
    // The chunks after the RIFF header, walked for the alpha chunk.
    for (qsizetype at = 12; at + 8 <= file.size();) {
        // A chunk is a four-byte name, a little-endian size and the payload, whose first byte is
        // the header wanted from ALPH.
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        if (file.mid(at, 4) == "ALPH" && size > 0 && at + 8 < file.size())
            facts.alphaHeader = quint8(file[at + 8]);
        // The size leaves out the padding byte after an odd payload: a size of 5 moves on by 8 + 5
        // + 1 = 14 bytes.
        at += 8 + qsizetype(size) + (size & 1);
    }
    const WebPData data{reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size())};
    WebPDemuxer *demuxer = WebPDemux(&data);
    facts.icc = chunk(demuxer, "ICCP");
    facts.exif = chunk(demuxer, "EXIF");
    facts.xmp = chunk(demuxer, "XMP ");
    WebPDemuxDelete(demuxer);
    return facts;
}

QImage storedWebPPixels(const QByteArray &file)
{
    int width = 0, height = 0;
    uint8_t *rgba
        = WebPDecodeRGBA(reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()), &width, &height);
    // The first QImage only borrows the decoder's buffer. Converting to another format gives the
    // result its own pixels, so the buffer can be freed afterwards.
    const QImage pixels
        = QImage(rgba, width, height, width * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_ARGB32);
    WebPFree(rgba);
    return pixels;
}
