// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatSignatures.h"

#include "HeifFileType.h"
#include "PictureSignature.h"

#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qint64 BmpFileHeaderSize = 14;
// The file header, then the size of the info header, which says which of the known
// headers follows: two letters alone are too common to mark a bitmap.
constexpr qint64 BmpBytesToRecognise = BmpFileHeaderSize + 4;

bool isBmp(const QByteArray &head)
{
    return holdsAt(head, 0, "BM") && head.size() >= BmpBytesToRecognise
        && isKnownBmpHeaderSize(qFromLittleEndian<quint32>(head.constData() + BmpFileHeaderSize));
}

bool startsAsBmp(const QByteArray &head)
{
    return isCutShortOf(head, "BM", BmpBytesToRecognise);
}

bool isPng(const QByteArray &head)
{
    return holdsAt(head, 0, PngSignature);
}

bool startsAsPng(const QByteArray &head)
{
    return isCutShortOf(head, PngSignature, PngSignature.size());
}

// The start-of-image marker and the first byte of the marker after it.
constexpr QByteArrayView JpegStart("\xFF\xD8\xFF", 3);

bool isJpeg(const QByteArray &head)
{
    return holdsAt(head, 0, JpegStart);
}

bool startsAsJpeg(const QByteArray &head)
{
    return isCutShortOf(head, JpegStart, JpegStart.size());
}

bool isGif(const QByteArray &head)
{
    return holdsAt(head, 0, "GIF87a") || holdsAt(head, 0, "GIF89a");
}

bool startsAsGif(const QByteArray &head)
{
    return isCutShortOf(head, "GIF87a", 6) || isCutShortOf(head, "GIF89a", 6);
}

// Classic TIFF (42) and BigTIFF (43), in either byte order.
constexpr QByteArrayView TiffStarts[] = {{"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}};

bool isTiff(const QByteArray &head)
{
    return std::ranges::any_of(TiffStarts, [&](QByteArrayView start) { return holdsAt(head, 0, start); });
}

bool startsAsTiff(const QByteArray &head)
{
    return std::ranges::any_of(TiffStarts,
                               [&](QByteArrayView start) { return isCutShortOf(head, start, start.size()); });
}

bool isWebP(const QByteArray &head)
{
    return holdsAt(head, 0, "RIFF") && holdsAt(head, 8, "WEBP");
}

bool startsAsWebP(const QByteArray &head)
{
    return isCutShortOf(head, "RIFF", 12);
}

bool isJxl(const QByteArray &head)
{
    return holdsAt(head, 0, JxlCodestreamSignature) || holdsAt(head, 0, JxlContainerSignature);
}

// A bare codestream shows itself in its first two bytes: only the container can be cut
// inside its signature.
bool startsAsJxl(const QByteArray &head)
{
    return isCutShortOf(head, JxlContainerSignature, JxlContainerSignature.size());
}

// The file's first bytes are an 'ftyp' box naming a HEVC or AV1 picture brand.
bool isHeif(const QByteArray &head)
{
    return namesHeifPicture(fileTypeBrands(head));
}

constexpr FormatSignature Signatures[] = {
    {PictureFormat::Bmp, "BMP", "bmp", isBmp, startsAsBmp},
    {PictureFormat::Png, "PNG", "png", isPng, startsAsPng},
    {PictureFormat::Jpeg, "JPEG", "jpeg", isJpeg, startsAsJpeg},
    {PictureFormat::Gif, "GIF", "gif", isGif, startsAsGif},
    {PictureFormat::Tiff, "TIFF", "tiff", isTiff, startsAsTiff},
    {PictureFormat::WebP, "WebP", "webp", isWebP, startsAsWebP},
    {PictureFormat::JpegXl, "JPEG XL", "jxl", isJxl, startsAsJxl},
    {PictureFormat::Heif, "HEIF", "heif", isHeif, startsAsFileTypeBox},
};

} // namespace

std::span<const FormatSignature> formatSignatures()
{
    return Signatures;
}

const FormatSignature &signatureOf(PictureFormat format)
{
    const auto found = std::ranges::find(Signatures, format, &FormatSignature::format);
    if (found == std::end(Signatures))
        throw std::logic_error("no signature for an unknown format");
    return *found;
}

bool isKnownBmpHeaderSize(quint32 size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}
