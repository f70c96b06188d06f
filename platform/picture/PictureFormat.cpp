/*
 * Tells a picture's format from its first bytes alone. sniffPictureFormat() tries the signatures
 * in turn and returns the first that fits, while isCutBeforeItsFormatShows() handles data too
 * short for that but beginning like a known format. qtFormatName() turns the result into the name
 * Qt uses.
 */
#include "PictureFormat.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>

namespace {

// Positions and lengths are qint64 throughout: a 32-bit length read from a hostile file
// added to a position can then never overflow, and every read is preceded by hasBytes().
bool hasBytes(const QByteArray &data, qint64 offset, qint64 count)
{
    // The offset is tested against the size first, so the subtraction cannot go negative, and
    // offset and count are never added.
    return offset >= 0 && count >= 0 && offset <= data.size() && count <= data.size() - offset;
}

bool hasBytesAt(const QByteArray &data, qint64 offset, QByteArrayView expected)
{
    return hasBytes(data, offset, expected.size())
        && QByteArrayView(data).sliced(offset, expected.size()) == expected;
}

// Does no check of its own: the caller must have made sure of four bytes at offset.
quint32 littleEndian32(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// The lengths are spelt out because some signatures contain a nul, where a view of the bare
// literal would end.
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

// Two letters are weak evidence, so the info header's size, right after the file header, must also
// be a known one. That takes 18 bytes in all.
bool looksLikeBmp(const QByteArray &data)
{
    return hasBytesAt(data, 0, "BM") && hasBytes(data, bmpFileHeaderSize, 4)
        && isKnownBmpInfoHeaderSize(littleEndian32(data, bmpFileHeaderSize));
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
        // More than the magic's length for "BM" and "RIFF", whose later bytes also count.
        qint64 bytesToDecide; // what sniffing reads before it knows the format
    };
    const Start starts[] = {
        {"BM", bmpFileHeaderSize + 4}, {pngSignature, pngSignature.size()}, {jpegStart, jpegStart.size()},
        {"GIF87a", 6},                 {"GIF89a", 6},                        {tiffLittleEndianStart, 4},
        {tiffBigEndianStart, 4},       {bigTiffLittleEndianStart, 4},        {bigTiffBigEndianStart, 4},
        {"RIFF", 12},
    };
    for (const Start &start : starts) {
        // Only the bytes present are compared: three bytes of a PNG are matched with the first
        // three of its eight. Ten bytes starting with "BM" match too, being fewer than 18.
        const qsizetype compared = std::min<qsizetype>(data.size(), start.magic.size());
        // Empty data would match every start, so it is ruled out first.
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
    // Unknown gets an empty name.
    return {};
}
