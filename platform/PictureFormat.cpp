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
constexpr QByteArrayView bigTiffLittleEndianStart("II+\0", 4);
constexpr QByteArrayView bigTiffBigEndianStart("MM\0+", 4);

// ---- BMP ----

constexpr qint64 bmpFileHeaderSize = 14;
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
    if (hasBytesAt(data, 0, tiffLittleEndianStart) || hasBytesAt(data, 0, tiffBigEndianStart)
        || hasBytesAt(data, 0, bigTiffLittleEndianStart) || hasBytesAt(data, 0, bigTiffBigEndianStart))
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
        {tiffBigEndianStart, 4},       {bigTiffLittleEndianStart, 4},        {bigTiffBigEndianStart, 4},
        {"RIFF", 12},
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
    case PictureFormat::Jpeg:
        return isJpegCutShort(data);
    case PictureFormat::WebP:
        return isWebPCutShort(data);
    case PictureFormat::Png:
        // libpng reads every chunk to IEND with its CRC and refuses a file that ends
        // early or whose pixel data falls short.
    case PictureFormat::Bmp:
    case PictureFormat::Gif:
        // Their codecs refuse a file that ends early by themselves (BmpCodec, and giflib).
    case PictureFormat::Tiff:
        // libtiff refuses a cut-short file by itself: a missing directory, a missing
        // out-of-line tag value and a missing strip byte all make it fail with an error rather
        // than fill in, whether the directory comes before or after the strips.
    case PictureFormat::Unknown:
        break;
    }
    return false;
}
