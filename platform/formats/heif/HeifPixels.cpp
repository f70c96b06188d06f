// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifPixels.h"

#include "HeifErrors.h"
#include "HeifPlanes.h"
#include "HeifYCbCrImage.h"
#include "PictureCodec.h"
#include "SampleDepth.h"
#include "WrittenDeepPixels.h"

#include <array>
#include <new>
#include <vector>

namespace {

using Channels = std::array<quint32, 4>; // red, green, blue, alpha at the file's depth

// The highest code a sample can take at the variant's depth, 255 for 8 bits and 1023 for 10. It
// stands for full opacity and is the top of the range that samples are rescaled from or to.
quint32 largestSample(const HeifVariant &variant)
{
    return (1u << variant.bitDepth) - 1;
}

// Samples of one plane row, one or two bytes each (little-endian, as libheif lays out
// depths above eight).
quint32 sampleAt(const uint8_t *row, int index, bool wide)
{
    // index counts samples, not bytes, so a wide sample starts at byte 2 * index. The bytes 0xFF
    // 0x03 read as 0xFF | 0x03 << 8 = 1023, full scale at ten bits.
    return wide ? quint32(row[2 * index]) | quint32(row[2 * index + 1]) << 8 : row[index];
}

// A borrowed view into a heif_image's memory, valid only while that image lives. Null bits mean
// that there is no such plane, which decodedChannels takes as an opaque picture.
struct Plane
{
    const uint8_t *bits = nullptr;
    int stride = 0;
};

// Every row and sample the picture's size asks for must be in the plane: a hostile file
// can pair the picture with an alpha image of another size or depth.
Plane readPlane(const heif_image *image, heif_channel channel, QSize size, bool wide)
{
    // A larger plane passes, as only the part inside size is read. The depth test matters because
    // the alpha plane is read with the colour's sample width: one-byte alpha read as two-byte
    // samples would run past the end of its rows.
    if (heif_image_get_width(image, channel) < size.width() || heif_image_get_height(image, channel) < size.height()
        || (channel == heif_channel_Alpha && (heif_image_get_bits_per_pixel_range(image, channel) > 8) != wide))
        throw DecodeFailure(DecodeProblem::Damaged);
    Plane plane;
    plane.bits = heif_image_get_plane_readonly(image, channel, &plane.stride);
    if (!plane.bits)
        throw DecodeFailure(DecodeProblem::Damaged);
    return plane;
}

// The pixel at (x, y) of a decoded picture at the file's depth.
Channels decodedChannels(const Plane &colour, const Plane &alpha, bool grey, const HeifVariant &variant, int x, int y)
{
    const bool wide = variant.bitDepth > 8;
    const quint32 opaque = largestSample(variant);
    // The row offset is widened before multiplying, as y times the stride can exceed an int in a
    // large picture. The stride is in bytes and may be longer than the pixels need.
    const uint8_t *row = colour.bits + qsizetype(y) * colour.stride;
    if (grey) {
        const quint32 level = sampleAt(row, x, wide);
        // Monochrome pictures carry alpha in a plane of its own, with its own stride, unlike the
        // interleaved colour case below.
        const quint32 a = alpha.bits ? sampleAt(alpha.bits + qsizetype(y) * alpha.stride, x, wide) : opaque;
        return {level, level, level, a};
    }
    // Interleaved samples advance by the pixel's channel count: in an RGB picture pixel 5 starts
    // at sample 15, which is byte 30 when samples are wide.
    const int channels = variant.alpha ? 4 : 3;
    return {sampleAt(row, x * channels, wide), sampleAt(row, x * channels + 1, wide),
            sampleAt(row, x * channels + 2, wide), variant.alpha ? sampleAt(row, x * channels + 3, wide) : opaque};
}

// QImage reports a failed allocation as a null image. Turning that into an exception here keeps
// callers from writing through scan lines that do not exist.
QImage newImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

// The layout has to agree with setSampleAt, which writes one byte up to eight bits and two
// little-endian bytes above, and with the three or four channels that rgbImageOf counts.
heif_chroma interleavedChroma(const HeifVariant &variant)
{
    if (variant.bitDepth > 8)
        return variant.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    return variant.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
}

void setPictureProperties(heif_image *image, const HeifVariant &variant)
{
    if (variant.lightLevel)
        heif_image_set_content_light_level(image, &*variant.lightLevel);
    if (variant.masteringDisplay)
        heif_image_set_mastering_display_colour_volume(image, &*variant.masteringDisplay);
    heif_image_set_pixel_aspect_ratio(image, variant.pixelAspectH, variant.pixelAspectV);
    if (variant.nclx)
        checkEncoded(heif_image_set_nclx_color_profile(image, &*variant.nclx));
    // The ICC profile is attached in addition to nclx, not instead of it, so a variant with both
    // keeps both. Any type other than rICC is written as prof.
    if (!variant.icc.isEmpty()) {
        const char *type = variant.iccType == heif_color_profile_type_rICC ? "rICC" : "prof";
        checkEncoded(
            heif_image_set_raw_color_profile(image, type, variant.icc.constData(), size_t(variant.icc.size())));
    }
    if (variant.alpha)
        heif_image_set_premultiplied_alpha(image, variant.premultipliedAlpha);
}

} // namespace

void readPictureProperties(const heif_image *decoded, HeifVariant &variant)
{
    // Absent light levels or mastering display leave the variant's earlier values untouched, while
    // the pixel aspect ratio below is overwritten on each call.
    if (heif_image_has_content_light_level(decoded)) {
        heif_content_light_level level;
        heif_image_get_content_light_level(decoded, &level);
        variant.lightLevel = level;
    }
    if (heif_image_has_mastering_display_colour_volume(decoded)) {
        heif_mastering_display_colour_volume display;
        heif_image_get_mastering_display_colour_volume(decoded, &display);
        variant.masteringDisplay = display;
    }
    heif_image_get_pixel_aspect_ratio(decoded, &variant.pixelAspectH, &variant.pixelAspectV);
}

HeifPixels picturePixels(const heif_image *decoded, const HeifVariant &variant)
{
    const bool grey = heif_image_get_colorspace(decoded) == heif_colorspace_monochrome;
    const heif_channel main = grey ? heif_channel_Y : heif_channel_interleaved;
    const QSize size(heif_image_get_width(decoded, main), heif_image_get_height(decoded, main));
    // The size is checked before any buffer is allocated from it or any row is read.
    checkDeclaredSize(size);
    const bool deep = variant.bitDepth > 8;
    const Plane colour = readPlane(decoded, main, size, deep);
    // Only a grey picture has alpha to fetch separately. The empty Plane otherwise makes grey
    // pixels opaque, and colour pixels do not consult it.
    const Plane alpha = grey && variant.alpha ? readPlane(decoded, heif_channel_Alpha, size, deep) : Plane{};
    const quint32 max = largestSample(variant);

    HeifPixels pixels;
    pixels.image = newImage(size, variant.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // For eight-bit files deep stays a null image, since the working picture already holds each
    // sample exactly.
    if (deep)
        pixels.deep = newImage(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(pixels.image.scanLine(y));
        auto *deepTo = deep ? reinterpret_cast<QRgba64 *>(pixels.deep.scanLine(y)) : nullptr;
        for (int x = 0; x < size.width(); ++x) {
            const Channels c = decodedChannels(colour, alpha, grey, variant, x, y);
            if (deep) {
                // Samples are stretched from the file's range to 16 bits, for a ten-bit file from
                // 0..1023 to 0..65535.
                deepTo[x] = QRgba64::fromRgba64(
                    quint16(rescaledSample(c[0], max, 0xFFFF)), quint16(rescaledSample(c[1], max, 0xFFFF)),
                    quint16(rescaledSample(c[2], max, 0xFFFF)), quint16(rescaledSample(c[3], max, 0xFFFF)));
                // The working pixel is reduced from the deep one, not from the file's sample, so
                // that the two agree exactly. Saving relies on that match to tell which pixels may
                // still be written from their deep values.
                to[x] = deepTo[x].toArgb32();
            } else {
                to[x] = qRgba(int(c[0]), int(c[1]), int(c[2]), int(c[3]));
            }
        }
    }
    return pixels;
}

namespace {

// Interleaved RGB or RGBA, or monochrome planes: what libheif itself turns into the
// encoder's planes.
HeifImage rgbImageOf(const WrittenDeepPixels &written, const HeifVariant &variant)
{
    const QSize size(written.width(), written.height());
    const bool wideSamples = variant.bitDepth > 8;
    heif_image *created = nullptr;
    if (variant.monochrome())
        checkEncoded(heif_image_create(size.width(), size.height(), heif_colorspace_monochrome, heif_chroma_monochrome,
                                       &created));
    else
        checkEncoded(
            heif_image_create(size.width(), size.height(), heif_colorspace_RGB, interleavedChroma(variant), &created));
    // The handle takes the raw image before planes are added, because writtenPlane can throw and
    // the image must not be lost then.
    HeifImage result(created);

    const quint32 max = largestSample(variant);
    int colourStride = 0, alphaStride = 0;
    // Grey goes into a Y plane and colour into the single interleaved plane. The stride comes back
    // from libheif and must be used for stepping between rows.
    uint8_t *colour = writtenPlane(result.get(), variant.monochrome() ? heif_channel_Y : heif_channel_interleaved, size,
                                   variant.bitDepth, &colourStride);
    uint8_t *alpha = variant.monochrome() && variant.alpha
        ? writtenPlane(result.get(), heif_channel_Alpha, size, variant.bitDepth, &alphaStride)
        : nullptr;
    // Samples written to the main plane for each pixel. Grey counts one even with alpha, which
    // goes to the separate plane.
    const int channels = variant.monochrome() ? 1 : variant.alpha ? 4 : 3;
    std::vector<QRgba64> row(size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        // One row buffer serves the whole picture, so each row must be written out before the next
        // is read.
        written.readRow(y, row.data());
        uint8_t *to = colour + qsizetype(y) * colourStride;
        for (int x = 0; x < size.width(); ++x) {
            const QRgba64 pixel = row[size_t(x)];
            const Channels c = {rescaledSample(pixel.red(), 0xFFFF, max), rescaledSample(pixel.green(), 0xFFFF, max),
                                rescaledSample(pixel.blue(), 0xFFFF, max), rescaledSample(pixel.alpha(), 0xFFFF, max)};
            // With one channel only c[0] is written, so a grey level is taken from red alone.
            // picturePixels sets red, green and blue alike for grey files.
            for (int channel = 0; channel < channels; ++channel)
                setSampleAt(to, x * channels + channel, wideSamples, c[channel]);
            if (alpha)
                setSampleAt(alpha + qsizetype(y) * alphaStride, x, wideSamples, c[3]);
        }
    }
    return result;
}

} // namespace

HeifImage heifImageOf(const QImage &image, const QImage &deep, const HeifVariant &variant)
{
    // Deep pixels are handed on only when the variant can hold more than eight bits; an empty
    // image stands in for them otherwise.
    const WrittenDeepPixels written(image, variant.bitDepth > 8 ? deep : QImage());
    HeifImage result = writtenAsYCbCr(variant) ? yCbCrImageOf(written, variant) : rgbImageOf(written, variant);
    // Both ways of building the image meet here, so profiles and properties are set once,
    // whichever colour space was chosen.
    setPictureProperties(result.get(), variant);
    return result;
}
