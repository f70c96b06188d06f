// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngResultChunks.h"

#include "MetadataContainers.h"
#include "PictureMetadata.h"

#include <QDateTime>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <new>

namespace {

// A text chunk's keyword: the bytes before the first zero.
bool hasKeyword(const PngChunk &chunk, QByteArrayView keyword)
{
    // The size is tested before the byte after the keyword is read, as a damaged chunk may end
    // there. Requiring the zero keeps a longer keyword with the same beginning from matching.
    return chunk.data.startsWith(keyword) && chunk.data.size() > keyword.size() && chunk.data[keyword.size()] == '\0';
}

bool isXmpChunk(const PngChunk &chunk)
{
    return chunk.type == "iTXt" && hasKeyword(chunk, XmpKeyword);
}

bool isExifTextProfile(const PngChunk &chunk)
{
    return (chunk.type == "tEXt" || chunk.type == "zTXt") && hasKeyword(chunk, ExifTextProfileKeyword);
}

// EXIF orientations 5 to 8 include a quarter turn and so swap width and height; 2 to 4 only mirror
// or turn by half.
bool turnsSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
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
    // The five zeros end the keyword, say uncompressed, give the compression method, and end an
    // empty language tag and an empty translated keyword. The length is given because the text
    // would otherwise stop at its first zero.
    return XmpKeyword.toByteArray() + QByteArray("\0\0\0\0\0", 5) + packet;
}

// The text chunk of the older EXIF profile, compressed if it was.
QByteArray exifTextProfileChunk(const QByteArray &type, const QByteArray &exif)
{
    const QByteArray text = textProfileOfExif(exif);
    const QByteArray keyword = ExifTextProfileKeyword.toByteArray() + '\0';
    if (type == "tEXt")
        return pngChunkBytes(type, keyword + text);
    // Holds the room available going in and the bytes written coming out. With compressBound's
    // room the output always fits, so a failure below is taken as lack of memory.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                  reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::bad_alloc();
    compressed.truncate(qsizetype(size));
    // A zTXt has this method byte between the keyword's zero and the compressed text; a tEXt has
    // none.
    constexpr char deflateMethod = 0;
    return pngChunkBytes(type, keyword + deflateMethod + compressed);
}

} // namespace

// Listed chunks are kept whatever their letters say: PLTE is critical, and gAMA is marked unsafe
// to copy. An unlisted chunk must be ancillary and safe to copy, which drops IHDR, IDAT and IEND
// as well as the animation chunks acTL and fcTL.
bool keptForResult(const PngChunkView &chunk)
{
    static constexpr QByteArrayView known[]
        = {"PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "cICP", "mDCV", "cLLI", "mDCv", "cLLi", "sBIT", "bKGD",
           "hIST", "sPLT", "pHYs", "oFFs", "pCAL", "sCAL", "sTER", "tEXt", "zTXt", "iTXt", "eXIf", "tIME"};
    if (std::find(std::begin(known), std::end(known), chunk.type) != std::end(known))
        return true;
    return !chunk.isCritical() && chunk.isSafeToCopy() && !chunk.is("dSIG");
}

// Returns a copy that owns its bytes, so it can outlive the file. Only values given separately for
// the two axes need changing, and only after a quarter turn.
PngChunk chunkForUpright(const PngChunkView &chunk, int orientation)
{
    PngChunk upright = chunk.copy();
    if (!turnsSideways(orientation))
        return upright;
    QByteArray &data = upright.data;
    if (chunk.is("pHYs") && data.size() >= 8) {
        // Pixels a unit across, then down.
        data = data.mid(4, 4) + data.left(4) + data.mid(8);
    } else if (chunk.is("sCAL")) {
        // A unit byte, then a pixel's width and height as text with a zero between.
        const qsizetype between = data.indexOf('\0', 1);
        // A unit byte, "0.5", zero, "0.25" becomes the unit byte, "0.25", zero, "0.5". Without a
        // separator the chunk stays as it was.
        if (between > 0)
            data = data.left(1) + data.mid(between + 1) + '\0' + data.mid(1, between - 1);
    }
    return upright;
}

// Returns complete file bytes, or nothing when the chunk is to be left out, so the caller can
// append the result either way. A chunk that needs no change falls through to the end and is
// written with its stored data.
QByteArray chunkForResult(const PngChunk &chunk, const PngVariant &variant, QSize size)
{
    if (chunk.type == "eXIf") {
        const QByteArray exif = exifForResult(chunk.data, size);
        return exif.isEmpty() ? QByteArray() : pngChunkBytes("eXIf", exif);
    }
    // A profile that could not be read leaves variant.profileExif empty, and its chunk is then
    // copied as it stands. One whose EXIF does not change also keeps its original text.
    if (isExifTextProfile(chunk) && !variant.profileExif.isEmpty()) {
        const QByteArray exif = exifForResult(variant.profileExif, size);
        if (exif.isEmpty())
            return {};
        if (exif != variant.profileExif)
            return exifTextProfileChunk(chunk.type, exif);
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

namespace {
constexpr int BytesPerLine = 36; // 72 hex digits
} // namespace

QByteArray exifFromTextProfile(QByteArrayView text)
{
    qsizetype at = 0;
    // The cast matters: a byte above 127 may be a negative char, which isspace does not accept.
    const auto isSpace = [&] { return at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); };
    const auto isDigit = [&] { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
    while (isSpace())
        ++at;
    if (!text.sliced(at).startsWith("exif"))
        return {};
    at += 4;
    while (isSpace())
        ++at;
    // Checked against the text after each digit, so a long run of digits stops the loop before the
    // number can overflow.
    qsizetype length = 0;
    if (!isDigit())
        return {};
    // Two hex digits a byte: a length beyond half the text cannot be there.
    for (; isDigit(); ++at)
        if ((length = length * 10 + (text[at] - '0')) > text.size() / 2)
            return {};
    QByteArray hex;
    hex.reserve(length * 2);
    // Line breaks and other characters that are not hex digits are skipped, and whatever follows
    // the declared length is ignored. Too few digits give an empty result below.
    for (; at < text.size() && hex.size() < length * 2; ++at)
        if (std::isxdigit(static_cast<unsigned char>(text[at])))
            hex.append(text[at]);
    if (length == 0 || hex.size() != length * 2)
        return {};
    const QByteArray bytes = QByteArray::fromHex(hex);
    return withoutExifPrefix(bytes);
}

// Writes the form exifFromTextProfile reads. The length counts the prefix too: 100 bytes in all
// are written as "100" padded to eight places, then lines of 72, 72 and 56 digits.
QByteArray textProfileOfExif(const QByteArray &exif)
{
    const QByteArray bytes = ExifPrefix.toByteArray() + exif;
    QByteArray text = "\nexif\n" + QByteArray::number(bytes.size()).rightJustified(8, ' ') + '\n';
    for (qsizetype at = 0; at < bytes.size(); at += BytesPerLine)
        text += bytes.mid(at, BytesPerLine).toHex() + '\n';
    return text;
}
