#include "PictureFormat.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// Positions and lengths are qint64 throughout: a 32-bit length read from a hostile file
// added to a position can then never overflow, and every read is preceded by hasBytes().
bool hasBytes(const QByteArray &data, qint64 offset, qint64 count)
{
    return offset >= 0 && count >= 0 && offset <= data.size() && count <= data.size() - offset;
}

bool hasBytesAt(const QByteArray &data, qint64 offset, QByteArrayView expected)
{
    return hasBytes(data, offset, expected.size())
        && QByteArrayView(data).sliced(offset, expected.size()) == expected;
}

quint8 byteAt(const QByteArray &data, qint64 offset)
{
    return quint8(data[offset]);
}

quint16 littleEndian16(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 littleEndian32(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 bigEndian16(const QByteArray &data, qint64 offset)
{
    return qFromBigEndian<quint16>(data.constData() + offset);
}

constexpr QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView jpegStart("\xFF\xD8\xFF", 3);
constexpr QByteArrayView tiffLittleEndianStart("II*\0", 4);
constexpr QByteArrayView tiffBigEndianStart("MM\0*", 4);

// ---- BMP ----

constexpr qint64 bmpFileHeaderSize = 14;
constexpr qint64 bmpCoreHeaderSize = 12;

enum BmpCompression : quint32 {
    BmpUncompressed = 0,
    BmpRle8 = 1,
    BmpRle4 = 2,
    BmpBitFields = 3,
    BmpAlphaBitFields = 6,
};

bool isKnownBmpInfoHeaderSize(quint32 size)
{
    for (const quint32 known : {12u, 40u, 52u, 56u, 108u, 124u}) {
        if (size == known)
            return true;
    }
    return false;
}

bool looksLikeBmp(const QByteArray &data)
{
    return hasBytesAt(data, 0, "BM") && hasBytes(data, bmpFileHeaderSize, 4)
        && isKnownBmpInfoHeaderSize(littleEndian32(data, bmpFileHeaderSize));
}

struct BmpLayout
{
    qint64 pixelOffset = 0;
    qint64 width = 0;
    qint64 height = 0; // negative for top-down pictures
    quint16 bitsPerPixel = 0;
    quint32 compression = BmpUncompressed;
    qint64 compressedSize = 0;
};

BmpLayout readBmpCoreHeader(const QByteArray &data)
{
    BmpLayout layout;
    layout.width = littleEndian16(data, 18);
    layout.height = littleEndian16(data, 20);
    layout.bitsPerPixel = littleEndian16(data, 24);
    return layout;
}

BmpLayout readBmpInfoHeader(const QByteArray &data)
{
    BmpLayout layout;
    layout.width = qint32(littleEndian32(data, 18));
    layout.height = qint32(littleEndian32(data, 22));
    layout.bitsPerPixel = littleEndian16(data, 28);
    layout.compression = littleEndian32(data, 30);
    layout.compressedSize = littleEndian32(data, 34);
    return layout;
}

// Empty when the headers themselves are incomplete or of a version nobody writes.
std::optional<BmpLayout> readBmpLayout(const QByteArray &data)
{
    if (!looksLikeBmp(data))
        return std::nullopt;
    const quint32 infoHeaderSize = littleEndian32(data, bmpFileHeaderSize);
    if (!hasBytes(data, bmpFileHeaderSize, infoHeaderSize))
        return std::nullopt;
    BmpLayout layout = infoHeaderSize == bmpCoreHeaderSize ? readBmpCoreHeader(data) : readBmpInfoHeader(data);
    layout.pixelOffset = littleEndian32(data, 10);
    return layout;
}

bool uncompressedPixelsFit(const QByteArray &data, const BmpLayout &layout)
{
    if (layout.width < 0 || !hasBytes(data, layout.pixelOffset, 0))
        return false;
    const qint64 rowStride = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    const qint64 rows = layout.height < 0 ? -layout.height : layout.height;
    const qint64 available = data.size() - layout.pixelOffset;
    // Compared by division: rows * rowStride can exceed 64 bits for hostile headers.
    return rowStride == 0 || rows <= available / rowStride;
}

// Bytes an absolute run of pixelCount pixels occupies, padded to a 16-bit boundary.
qint64 absoluteRunSize(quint8 pixelCount, bool fourBitPixels)
{
    const qint64 bytes = fourBitPixels ? (pixelCount + 1) / 2 : pixelCount;
    return bytes + (bytes & 1);
}

bool rleReachesEndOfBitmap(const QByteArray &data, qint64 position, bool fourBitPixels)
{
    constexpr quint8 endOfLine = 0, endOfBitmap = 1, delta = 2;
    while (hasBytes(data, position, 2)) {
        const quint8 count = byteAt(data, position);
        const quint8 code = byteAt(data, position + 1);
        position += 2;
        if (count != 0 || code == endOfLine)
            continue;
        if (code == endOfBitmap)
            return true;
        position += code == delta ? 2 : absoluteRunSize(code, fourBitPixels);
    }
    return false;
}

bool isBmpCutShort(const QByteArray &data)
{
    const std::optional<BmpLayout> layout = readBmpLayout(data);
    if (!layout)
        return true;
    switch (layout->compression) {
    case BmpUncompressed:
    case BmpBitFields:
    case BmpAlphaBitFields:
        return !uncompressedPixelsFit(data, *layout);
    case BmpRle8:
        return !rleReachesEndOfBitmap(data, layout->pixelOffset, false);
    case BmpRle4:
        return !rleReachesEndOfBitmap(data, layout->pixelOffset, true);
    default:
        return !hasBytes(data, layout->pixelOffset, layout->compressedSize);
    }
}

// ---- JPEG ----

constexpr quint8 jpegStartOfImage = 0xD8;
constexpr quint8 jpegEndOfImage = 0xD9;

bool isJpegRestartMarker(quint8 code)
{
    return code >= 0xD0 && code <= 0xD7;
}

bool isJpegStandaloneMarker(quint8 code)
{
    constexpr quint8 temporary = 0x01;
    return code == temporary || code == jpegStartOfImage;
}

// The position of the next marker's code byte, passing over what libjpeg passes over too:
// entropy-coded data with its stuffed 0xFF 0x00 pairs and restart markers, fill bytes
// before a marker, and stray bytes between segments.
std::optional<qint64> findNextJpegMarker(const QByteArray &data, qint64 position)
{
    const QByteArrayView bytes(data);
    while (true) {
        const qint64 prefix = bytes.indexOf('\xFF', position);
        if (prefix < 0)
            return std::nullopt;
        qint64 code = prefix + 1;
        while (hasBytes(data, code, 1) && byteAt(data, code) == 0xFF)
            ++code;
        if (!hasBytes(data, code, 1))
            return std::nullopt;
        if (byteAt(data, code) != 0x00 && !isJpegRestartMarker(byteAt(data, code)))
            return code;
        position = code + 1;
    }
}

bool isJpegCutShort(const QByteArray &data)
{
    if (!hasBytesAt(data, 0, jpegStart))
        return true;
    qint64 position = 2;
    while (const std::optional<qint64> code = findNextJpegMarker(data, position)) {
        const quint8 marker = byteAt(data, *code);
        if (marker == jpegEndOfImage)
            return false;
        position = *code + 1;
        if (isJpegStandaloneMarker(marker))
            continue;
        if (!hasBytes(data, position, 2))
            return true;
        // Segments are skipped by their length, never searched: an Exif thumbnail carries an
        // end-of-image marker of its own.
        const quint16 segmentLength = bigEndian16(data, position);
        if (segmentLength < 2)
            return true;
        position += segmentLength;
    }
    return true;
}

// ---- GIF ----

constexpr qint64 gifScreenDescriptorEnd = 13;
constexpr qint64 gifImageDescriptorSize = 10;
constexpr quint8 gifExtensionIntroducer = 0x21;
constexpr quint8 gifImageSeparator = 0x2C;
constexpr quint8 gifTrailer = 0x3B;

qint64 gifColourTableSize(quint8 packedFields)
{
    constexpr quint8 colourTablePresent = 0x80;
    if (!(packedFields & colourTablePresent))
        return 0;
    return 3 * (qint64(2) << (packedFields & 0x07));
}

// The position just after the terminating empty sub-block, or one past the end of the data
// when the terminator is missing.
qint64 skipGifSubBlocks(const QByteArray &data, qint64 position)
{
    while (hasBytes(data, position, 1)) {
        const quint8 blockSize = byteAt(data, position);
        position += 1 + blockSize;
        if (blockSize == 0)
            return position;
    }
    return data.size() + 1;
}

// The position after the image, from its descriptor to its last sub-block.
qint64 skipGifImage(const QByteArray &data, qint64 position)
{
    if (!hasBytes(data, position, gifImageDescriptorSize))
        return data.size() + 1;
    const quint8 packedFields = byteAt(data, position + gifImageDescriptorSize - 1);
    constexpr qint64 lzwMinimumCodeSize = 1;
    position += gifImageDescriptorSize + gifColourTableSize(packedFields) + lzwMinimumCodeSize;
    return skipGifSubBlocks(data, position);
}

bool isGifCutShort(const QByteArray &data)
{
    if (!hasBytes(data, 0, gifScreenDescriptorEnd))
        return true;
    qint64 position = gifScreenDescriptorEnd + gifColourTableSize(byteAt(data, 10));
    while (hasBytes(data, position, 1)) {
        switch (byteAt(data, position)) {
        case gifTrailer:
            return false;
        case gifExtensionIntroducer:
            position = skipGifSubBlocks(data, position + 2);
            break;
        case gifImageSeparator:
            position = skipGifImage(data, position);
            break;
        default:
            // An unknown block has no length to skip by, so the trailer can never be found.
            return true;
        }
    }
    return true;
}

// ---- WebP ----

bool isWebPCutShort(const QByteArray &data)
{
    constexpr qint64 riffHeaderSize = 8; // "RIFF" and the size field, which the size leaves out
    if (!hasBytes(data, 0, riffHeaderSize))
        return true;
    return !hasBytes(data, riffHeaderSize, littleEndian32(data, 4));
}

} // namespace

PictureFormat sniffPictureFormat(const QByteArray &data)
{
    if (looksLikeBmp(data))
        return PictureFormat::Bmp;
    if (hasBytesAt(data, 0, pngSignature))
        return PictureFormat::Png;
    if (hasBytesAt(data, 0, jpegStart))
        return PictureFormat::Jpeg;
    if (hasBytesAt(data, 0, "GIF87a") || hasBytesAt(data, 0, "GIF89a"))
        return PictureFormat::Gif;
    if (hasBytesAt(data, 0, tiffLittleEndianStart) || hasBytesAt(data, 0, tiffBigEndianStart))
        return PictureFormat::Tiff;
    if (hasBytesAt(data, 0, "RIFF") && hasBytesAt(data, 8, "WEBP"))
        return PictureFormat::WebP;
    return PictureFormat::Unknown;
}

bool isCutBeforeItsFormatShows(const QByteArray &data)
{
    struct Start
    {
        QByteArrayView magic;
        qint64 bytesToDecide; // what sniffing reads before it knows the format
    };
    const Start starts[] = {
        {"BM", bmpFileHeaderSize + 4}, {pngSignature, pngSignature.size()}, {jpegStart, jpegStart.size()},
        {"GIF87a", 6},                 {"GIF89a", 6},                        {tiffLittleEndianStart, 4},
        {tiffBigEndianStart, 4},       {"RIFF", 12},
    };
    for (const Start &start : starts) {
        const qsizetype compared = std::min<qsizetype>(data.size(), start.magic.size());
        if (!data.isEmpty() && data.size() < start.bytesToDecide && QByteArrayView(data).first(compared) == start.magic.first(compared))
            return true;
    }
    return false;
}

QByteArray qtFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp:
        return "bmp";
    case PictureFormat::Png:
        return "png";
    case PictureFormat::Jpeg:
        return "jpeg";
    case PictureFormat::Gif:
        return "gif";
    case PictureFormat::Tiff:
        return "tiff";
    case PictureFormat::WebP:
        return "webp";
    case PictureFormat::Unknown:
        break;
    }
    return {};
}

bool isCutShort(PictureFormat format, const QByteArray &data)
{
    switch (format) {
    case PictureFormat::Bmp:
        return isBmpCutShort(data);
    case PictureFormat::Jpeg:
        return isJpegCutShort(data);
    case PictureFormat::Gif:
        return isGifCutShort(data);
    case PictureFormat::WebP:
        return isWebPCutShort(data);
    case PictureFormat::Png:
        // libpng reads every chunk to IEND with its CRC and refuses a file that ends
        // early or whose pixel data falls short.
    case PictureFormat::Tiff:
        // Qt's TIFF reader (libtiff) refuses a cut-short file by itself: a missing directory,
        // a missing out-of-line tag value and a missing strip byte all make it fail with an
        // error rather than fill in, whether the directory comes before or after the strips.
    case PictureFormat::Unknown:
        break;
    }
    return false;
}
