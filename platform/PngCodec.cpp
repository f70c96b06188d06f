#include "PngCodec.h"

#include "PictureMetadata.h"
#include "PngChunks.h"
#include "PngDeflate.h"
#include "PngFilterScan.h"
#include "PngPasses.h"
#include "PngPixelReader.h"
#include "PngRowFilter.h"
#include "PngSampleRows.h"
#include "PngVariant.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

enum ColourType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// zlib's default level, the one most PNG writers use, so the result comes out about
// the size of the file it replaces: level 9 saves a few per cent more on photos but
// takes two to six times as long.
constexpr int CompressionLevel = 6;
// Pixel data in chunks of this size: small enough for any reader's buffers, large
// enough that the framing costs nothing.
constexpr qsizetype IdatChunkSize = 256 * 1024;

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
    checkDeclaredSize(QSize(int(std::min<quint32>(bigEndian32(header, 0), INT_MAX)),
                            int(std::min<quint32>(bigEndian32(header, 4), INT_MAX))));
}

// An animation's acTL comes before the pixel data and counts its frames; when no
// frame control precedes the pixel data, the picture they hold is shown by viewers that
// do not animate and is one more.
void refuseAnimation(const QList<PngChunkView> &chunks)
{
    const auto data = std::find_if(chunks.begin(), chunks.end(), [](const PngChunkView &c) { return c.is("IDAT"); });
    const auto control = std::find_if(chunks.begin(), data, [](const PngChunkView &c) { return c.is("acTL"); });
    if (control == data)
        return;
    const bool dataIsAFrame = std::any_of(chunks.begin(), data, [](const PngChunkView &c) { return c.is("fcTL"); });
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

// Chunks whose meaning does not depend on where the pixels are, so they hold for the
// swirled picture, though most are marked unsafe to copy for editors that do not know
// them. Of the rest, only those marked safe to copy are kept; a digital signature
// (dSIG) signs the old file and is dropped.
bool keptForResult(const PngChunkView &chunk)
{
    static constexpr QByteArrayView known[] = {"PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "cICP", "mDCV",
                                               "cLLI", "mDCv", "cLLi", "sBIT", "bKGD", "hIST", "sPLT", "pHYs",
                                               "oFFs", "pCAL", "sCAL", "sTER", "tEXt", "zTXt", "iTXt", "eXIf",
                                               "tIME"};
    if (std::find(std::begin(known), std::end(known), chunk.type) != std::end(known))
        return true;
    return !chunk.isCritical() && chunk.isSafeToCopy() && !chunk.is("dSIG");
}

bool isXmpChunk(const PngChunk &chunk)
{
    return chunk.type == "iTXt" && chunk.data.startsWith(XmpKeyword) && chunk.data.size() > XmpKeyword.size()
        && chunk.data[XmpKeyword.size()] == '\0';
}

// A picture turned upright from a sideways orientation has its pixel aspect turned too.
void turnPixelAspect(PngChunk &physical)
{
    if (physical.data.size() >= 8)
        physical.data = physical.data.mid(4, 4) + physical.data.left(4) + physical.data.mid(8);
}

bool turnsSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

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

std::shared_ptr<PngVariant> variantOf(const QList<PngChunkView> &chunks, const PngPixels &pixels, int orientation)
{
    auto variant = std::make_shared<PngVariant>();
    variant->bitDepth = pixels.bitDepth;
    variant->colourType = pixels.colourType;
    variant->interlaced = pixels.interlaced;
    variant->unfiltered = isStoredUnfiltered(chunks, pixels.image.width(), pixels.image.height(),
                                             pngChannels(pixels.colourType) * pixels.bitDepth, pixels.interlaced);
    if (pixels.colourType == Palette)
        variant->palette = paletteOf(chunks);
    variant->xmp = pixels.xmp;
    bool dataSeen = false;
    for (const PngChunkView &chunk : chunks) {
        if (chunk.is("IDAT")) {
            if (!dataSeen)
                variant->chunksBeforeData = variant->chunks.size();
            dataSeen = true;
            continue;
        }
        if (chunk.is("IHDR") || chunk.is("IEND") || !keptForResult(chunk))
            continue;
        PngChunk kept = chunk.copy();
        if (kept.type == "pHYs" && turnsSideways(orientation))
            turnPixelAspect(kept);
        variant->chunks.append(std::move(kept));
    }
    return variant;
}

QImage::Format pixelFormatOf(const PngPixels &pixels)
{
    if (pixels.colourType == Palette)
        return QImage::Format_Indexed8;
    if (pixels.colourType == Grey && !pixels.image.hasAlphaChannel())
        return pixels.bitDepth == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    return pixels.image.format();
}

// For a picture made in memory rather than read from a PNG: eight bits a channel, or
// sixteen when it has deep pixels, with alpha when it has alpha.
PngVariant plainVariantFor(const Picture &picture)
{
    PngVariant variant;
    const bool grey = picture.deep.format() == QImage::Format_Grayscale16;
    variant.bitDepth = picture.deep.isNull() ? 8 : 16;
    variant.colourType = grey ? Grey : picture.image.hasAlphaChannel() ? Rgba : Rgb;
    return variant;
}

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

// Rows of palette indexes or of fewer than eight bits rarely gain from filtering.
bool adaptiveFiltering(const PngVariant &variant)
{
    return variant.colourType != Palette && variant.bitDepth >= 8 && !variant.unfiltered;
}

// Every pass's rows, each with its filter type byte.
QByteArray filteredRows(const PngSampleRows &samples, const PngVariant &variant)
{
    const QList<PngPass> passes = pngPasses(variant.interlaced);
    qsizetype total = 0;
    for (const PngPass &pass : passes)
        total += (1 + samples.rowBytes(pass.width(samples.width()))) * pass.height(samples.width(), samples.height());
    QByteArray out;
    out.reserve(total);
    for (const PngPass &pass : passes) {
        if (pass.height(samples.width(), samples.height()) == 0)
            continue;
        const qsizetype length = samples.rowBytes(pass.width(samples.width()));
        PngRowFilter filter(length, samples.filterDistance(), adaptiveFiltering(variant));
        // The row above the first is all zeros.
        std::vector<uchar> current(static_cast<size_t>(length)), above(static_cast<size_t>(length), 0);
        for (int y = pass.y0; y < samples.height(); y += pass.dy) {
            samples.pack(y, pass.x0, pass.dx, current.data());
            filter.append(out, current.data(), above.data());
            current.swap(above);
        }
    }
    return out;
}

QByteArray dataChunks(QByteArrayView compressed)
{
    QByteArray chunks;
    for (qsizetype at = 0; at < compressed.size(); at += IdatChunkSize)
        chunks += pngChunkBytes("IDAT", compressed.sliced(at, std::min(IdatChunkSize, compressed.size() - at)));
    return chunks;
}

// The time of this modification, as tIME holds it: UTC, to the second.
QByteArray modificationTime()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray time(7, '\0');
    qToBigEndian<quint16>(quint16(now.date().year()), time.data());
    time[2] = char(now.date().month());
    time[3] = char(now.date().day());
    time[4] = char(now.time().hour());
    time[5] = char(now.time().minute());
    time[6] = char(now.time().second());
    return time;
}

// An uncompressed iTXt with no language: what XMP readers look for.
QByteArray xmpChunkData(const QByteArray &packet)
{
    return XmpKeyword.toByteArray() + QByteArray("\0\0\0\0\0", 5) + packet;
}

// A kept chunk as the result carries it: the EXIF block and the XMP packet say what
// they must of the result, tIME tells when it was made; empty when the chunk goes.
QByteArray chunkForResult(const PngChunk &chunk, const PngVariant &variant, QSize size)
{
    if (chunk.type == "eXIf") {
        const QByteArray exif = exifForResult(chunk.data, size);
        return exif.isEmpty() ? QByteArray() : pngChunkBytes("eXIf", exif);
    }
    if (chunk.type == "tIME")
        return pngChunkBytes("tIME", modificationTime());
    if (isXmpChunk(chunk) && !variant.xmp.isEmpty()) {
        const QByteArray xmp = xmpForResult(variant.xmp);
        if (xmp != variant.xmp)
            return pngChunkBytes("iTXt", xmpChunkData(xmp));
    }
    return pngChunkBytes(chunk.type, chunk.data);
}

} // namespace

Picture PngCodec::decode(const QByteArray &file) const
{
    const QList<PngChunkView> chunks = readPngChunks(file);
    checkHeaderSize(chunks);
    refuseAnimation(chunks);
    refuseUnknownCriticalChunks(chunks);
    const PngPixels pixels = readPngPixels(file);

    const int orientation = exifOrientation(pixels.exif);
    Picture picture;
    picture.image = turnedUpright(pixels.image, orientation);
    if (!pixels.deep.isNull())
        picture.deep = turnedUpright(pixels.deep, orientation);
    if (picture.image.isNull() || picture.deep.isNull() != pixels.deep.isNull())
        throw std::bad_alloc();
    picture.kind.fileFormat = PictureFormat::Png;
    picture.kind.pixelFormat = pixelFormatOf(pixels);
    const auto variant = variantOf(chunks, pixels, orientation);
    picture.kind.colourTable = variant->palette;
    picture.kind.variant = variant;
    return picture;
}

QByteArray PngCodec::encode(const Picture &picture) const
{
    const auto *read = dynamic_cast<const PngVariant *>(picture.kind.variant.get());
    const PngVariant variant = read ? *read : plainVariantFor(picture);
    const QSize size = picture.image.size();
    const PngSampleRows samples(picture.image, picture.deep, variant.colourType, variant.bitDepth, variant.palette);
    const QByteArray compressed = deflateForPng(filteredRows(samples, variant), CompressionLevel,
                                                adaptiveFiltering(variant) ? PngRowFilters::Adaptive : PngRowFilters::None);

    QByteArray file = PngSignature.toByteArray() + headerChunk(size, variant);
    for (qsizetype i = 0; i < variant.chunks.size(); ++i) {
        if (i == variant.chunksBeforeData)
            file += dataChunks(compressed);
        file += chunkForResult(variant.chunks[i], variant, size);
    }
    if (variant.chunksBeforeData >= variant.chunks.size())
        file += dataChunks(compressed);
    return file + pngChunkBytes("IEND", {});
}
