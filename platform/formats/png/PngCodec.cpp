// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngCodec.h"

#include "PictureMetadata.h"
#include "PngChunks.h"
#include "PngFilterScan.h"
#include "PngImageData.h"
#include "PngPixelReader.h"
#include "PngResultChunks.h"
#include "PngVariant.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// Reads a PNG into a Picture and writes one back in the variant it was read from. Decoding walks
// the file's chunks first, refuses what cannot be handled, and only then lets libpng decode the
// pixels, which are turned upright. What the pixels do not hold, such as bit depth, palette and
// kept chunks, goes into a PngVariant carried in the picture's kind. Encoding takes that variant
// back and builds the file around newly compressed pixel data, with the kept chunks in their old
// order.
quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

// The size the header declares, checked before anything is decoded or allocated.
void checkHeaderSize(const QList<PngChunkView> &chunks)
{
    if (chunks.isEmpty() || !chunks.first().is("IHDR") || chunks.first().data.size() < 8)
        return; // libpng reports the missing header
    const QByteArrayView header = chunks.first().data;
    // Capped before the conversion to int: a declared width of 0xFFFFFFFF would otherwise turn
    // negative instead of being seen as too large.
    checkDeclaredSize(QSize(int(std::min<quint32>(bigEndian32(header, 0), INT_MAX)),
                            int(std::min<quint32>(bigEndian32(header, 4), INT_MAX))));
}

// An animation's acTL comes before the pixel data and counts its frames; when no
// frame control precedes the pixel data, the picture they hold is shown by viewers that
// do not animate and is one more.
void refuseAnimation(const QList<PngChunkView> &chunks)
{
    // Without an IDAT this is the end of the list, and the searches below then cover every chunk.
    const auto data = std::find_if(chunks.begin(), chunks.end(), [](const PngChunkView &c) { return c.is("IDAT"); });
    const auto control = std::find_if(chunks.begin(), data, [](const PngChunkView &c) { return c.is("acTL"); });
    if (control == data)
        return;
    const bool dataIsAFrame = std::any_of(chunks.begin(), data, [](const PngChunkView &c) { return c.is("fcTL"); });
    // An acTL counting 5 frames gives 5 pictures when an fcTL precedes the pixel data and 6 when
    // none does. An acTL too short to hold a count adds nothing.
    const qint64 pictures = (control->data.size() >= 4 ? bigEndian32(control->data, 0) : 0) + (dataIsAFrame ? 0 : 1);
    throw DecodeFailure(DecodeProblem::SeveralPictures, {}, int(std::min<qint64>(pictures, INT_MAX)));
}

// A critical chunk other than the four every decoder knows belongs to a kind of PNG
// that libpng, and so Vorlix, cannot read.
void refuseUnknownCriticalChunks(const QList<PngChunkView> &chunks)
{
    for (const PngChunkView &chunk : chunks)
        if (chunk.isCritical() && !chunk.is("IHDR") && !chunk.is("PLTE") && !chunk.is("IDAT") && !chunk.is("IEND"))
            throw DecodeFailure(DecodeProblem::UnsupportedVariant);
}

// Colours start opaque, and the alphas are filled in by a second walk once the palette is
// complete. A tRNS shorter than the palette leaves the remaining entries opaque, surplus alphas
// are ignored, and an incomplete last colour is dropped.
QList<QRgb> paletteOf(const QList<PngChunkView> &chunks)
{
    QList<QRgb> palette;
    for (const PngChunkView &chunk : chunks)
        if (chunk.is("PLTE"))
            for (qsizetype at = 0; at + 3 <= chunk.data.size(); at += 3)
                palette.append(qRgb(uchar(chunk.data[at]), uchar(chunk.data[at + 1]), uchar(chunk.data[at + 2])));
    for (const PngChunkView &chunk : chunks)
        if (chunk.is("tRNS"))
            for (qsizetype i = 0; i < std::min(chunk.data.size(), palette.size()); ++i)
                palette[i] = (palette[i] & 0x00FFFFFFu) | (QRgb(uchar(chunk.data[i])) << 24);
    return palette;
}

// Gathers what encode needs to write the same kind of file. Chunks are stored already adjusted to
// the upright picture, so encode needs no orientation.
std::shared_ptr<PngVariant> variantOf(const QList<PngChunkView> &chunks, const PngPixels &pixels, int orientation)
{
    auto variant = std::make_shared<PngVariant>();
    variant->bitDepth = pixels.bitDepth;
    variant->colourType = pixels.colourType;
    variant->interlaced = pixels.interlaced;
    variant->unfiltered = isStoredUnfiltered(chunks, pixels.image.width(), pixels.image.height(),
                                             pngChannels(pixels.colourType) * pixels.bitDepth, pixels.interlaced);
    if (pixels.colourType == PngPalette)
        variant->palette = paletteOf(chunks);
    variant->xmp = pixels.xmp;
    variant->profileExif = pixels.profileExif;
    bool dataSeen = false;
    for (const PngChunkView &chunk : chunks) {
        if (chunk.is("IDAT")) {
            // Counts kept chunks, not the file's, and is set at the first IDAT only. IHDR, gAMA,
            // IDAT, IDAT, tEXt, IEND keeps gAMA and tEXt, with the pixel data after 1 chunk.
            if (!dataSeen)
                variant->chunksBeforeData = variant->chunks.size();
            dataSeen = true;
            continue;
        }
        if (chunk.is("IHDR") || chunk.is("IEND") || !keptForResult(chunk))
            continue;
        variant->chunks.append(chunkForUpright(chunk, orientation));
    }
    return variant;
}

// Tells how the file stores its pixels, where the decoded image is 32 bits a pixel for palettes
// and grey too. Grey with a tRNS has an alpha channel and so reports the image's own format.
QImage::Format pixelFormatOf(const PngPixels &pixels)
{
    if (pixels.colourType == PngPalette)
        return QImage::Format_Indexed8;
    if (pixels.colourType == PngGrey && !pixels.image.hasAlphaChannel())
        return pixels.bitDepth == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    return pixels.image.format();
}

// The size is passed in because the picture may have been turned since the header was read. Bytes
// 10 and 11, the compression and filter methods, stay 0, the only value PNG defines for them.
QByteArray headerChunk(QSize size, const PngVariant &variant)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = char(variant.bitDepth);
    header[9] = char(variant.colourType);
    header[12] = char(variant.interlaced ? 1 : 0);
    return pngChunkBytes("IHDR", header);
}

} // namespace

Picture PngCodec::decode(const QByteArray &file) const
{
    // These are views into file, so they must not outlive this call; what the variant keeps is
    // copied.
    const QList<PngChunkView> chunks = readPngChunks(file);
    checkHeaderSize(chunks);
    refuseAnimation(chunks);
    refuseUnknownCriticalChunks(chunks);
    const PngPixels pixels = readPngPixels(file);

    // The eXIf chunk is the newer and, where both are, the one viewers read.
    const int orientation = exifOrientation(pixels.exif.isEmpty() ? pixels.profileExif : pixels.exif);
    Picture picture;
    picture.image = turnedUpright(pixels.image, orientation);
    if (!pixels.deep.isNull())
        picture.deep = turnedUpright(pixels.deep, orientation);
    // A missing deep image is normal below 16 bits, so it counts as a failure only where the
    // reader delivered one.
    if (picture.image.isNull() || picture.deep.isNull() != pixels.deep.isNull())
        throw std::bad_alloc();
    picture.kind.fileFormat = PictureFormat::Png;
    picture.kind.pixelFormat = pixelFormatOf(pixels);
    const auto variant = variantOf(chunks, pixels, orientation);
    picture.kind.colourTable = variant->palette;
    picture.kind.variant = variant;
    return picture;
}

void PngCodec::encode(const Picture picture, ByteSink &sink) const
{
    const auto &variant = variantReadBy<PngVariant>(*this, picture);
    const QSize size = picture.image.size();
    const QByteArray data = pngImageDataChunks(picture, variant);

    QByteArray file = PngSignature.toByteArray() + headerChunk(size, variant);
    for (qsizetype i = 0; i < variant.chunks.size(); ++i) {
        // The index refers to the kept chunks as variantOf counted them. The order matters because
        // a palette must come before the pixel data and some chunks are only valid on one side of
        // it.
        if (i == variant.chunksBeforeData)
            file += data;
        file += chunkForResult(variant.chunks[i], variant, size);
    }
    // The loop never reaches this position when no kept chunk followed the pixel data: with two
    // chunks, both before it, i stops at 1. It also covers a file with no kept chunks.
    if (variant.chunksBeforeData >= variant.chunks.size())
        file += data;
    sink.append(file);
    sink.append(pngChunkBytes("IEND", {}));
}
