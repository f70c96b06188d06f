// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngPixelReader.h"

#include "DeepPixelReduction.h"
#include "PictureCodec.h"
#include "PngResultChunks.h"
#include "PngVariant.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// libpng reports errors by a long jump back to the setjmp of the call that is running:
// each phase below sets its own and holds nothing that needs destroying, so the jump
// passes no C++ object by. The error and warning functions print nothing: the program
// says what went wrong in one line of its own.

namespace {

struct Reading
{
    const uchar *bytes = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool outOfMemory = false;
};

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto *reading = static_cast<Reading *>(png_get_io_ptr(png));
    if (length > reading->size - reading->position)
        png_error(png, "cut short");
    std::memcpy(out, reading->bytes + reading->position, length);
    reading->position += length;
}

[[noreturn]] void stopOnError(png_structp png, png_const_charp message)
{
    // libpng words every allocation failure with "memory" ("Out of memory", "out of
    // memory"); nothing else it reports names it.
    if (std::strstr(message, "memory"))
        static_cast<Reading *>(png_get_error_ptr(png))->outOfMemory = true;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp)
{ }

struct ReadStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool readHeader(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

enum class Layout { Rgba8, Rgba16, Grey16 };

Layout layoutOf(int bitDepth, int colourType, bool transparencyChunk)
{
    if (bitDepth < 16)
        return Layout::Rgba8;
    return colourType == PNG_COLOR_TYPE_GRAY && !transparencyChunk ? Layout::Grey16 : Layout::Rgba16;
}

// Every variant comes out as RGBA at 8 or 16 bits, or as 16-bit grey: palettes, low
// bit depths and tRNS expanded, grey repeated, a filler where there is no alpha. The
// samples keep their stored values: no gamma, no shift by sBIT.
bool setTransforms(png_structp png, png_infop info, Layout layout, bool hasAlpha, size_t *rowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (layout != Layout::Grey16) {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        if (!hasAlpha)
            png_set_filler(png, layout == Layout::Rgba16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (layout != Layout::Rgba8)
        png_set_swap(png); // QImage keeps 16-bit channels in the machine's order
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

QImage::Format formatOf(Layout layout, bool hasAlpha)
{
    switch (layout) {
    case Layout::Grey16:
        return QImage::Format_Grayscale16;
    case Layout::Rgba16:
        return QImage::Format_RGBA64;
    case Layout::Rgba8:
        break;
    }
    return hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
}

void takeMetadata(png_structp png, png_infop info, PngPixels &pixels)
{
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
        pixels.exif = QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifLength));
    png_textp texts = nullptr;
    const int textCount = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < textCount; ++i) {
        const png_text &text = texts[i];
        if (!text.key || !text.text)
            continue;
        const bool international = text.compression >= PNG_ITXT_COMPRESSION_NONE;
        if (international && pixels.xmp.isEmpty() && XmpKeyword == text.key)
            pixels.xmp = QByteArray(text.text, qsizetype(text.itxt_length));
        if (!international && pixels.profileExif.isEmpty() && ExifTextProfileKeyword == text.key)
            pixels.profileExif = exifFromTextProfile(QByteArrayView(text.text, qsizetype(text.text_length)));
    }
}

[[noreturn]] void fail(const Reading &reading)
{
    throw DecodeFailure(reading.outOfMemory ? DecodeProblem::OutOfMemory : DecodeProblem::Damaged);
}

} // namespace

PngPixels readPngPixels(const QByteArray &file)
{
    Reading reading{reinterpret_cast<const uchar *>(file.constData()), size_t(file.size())};
    ReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, stopOnError, ignoreWarning);
    if (!structs.png)
        throw std::bad_alloc();
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        throw std::bad_alloc();
    png_set_read_fn(structs.png, &reading, readFromMemory);
    // A bad CRC is damage wherever it is: an ancillary chunk would otherwise be dropped
    // silently, or copied into the result as it was.
    png_set_crc_action(structs.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(structs.png, MaxPictureSide, MaxPictureSide);

    if (!readHeader(structs.png, structs.info))
        fail(reading);
    PngPixels pixels;
    const int width = int(png_get_image_width(structs.png, structs.info));
    const int height = int(png_get_image_height(structs.png, structs.info));
    checkDeclaredSize(QSize(width, height));
    pixels.bitDepth = png_get_bit_depth(structs.png, structs.info);
    pixels.colourType = png_get_color_type(structs.png, structs.info);
    pixels.interlaced = png_get_interlace_type(structs.png, structs.info) != PNG_INTERLACE_NONE;
    const bool transparencyChunk = png_get_valid(structs.png, structs.info, PNG_INFO_tRNS);
    const bool hasAlpha = (pixels.colourType & PNG_COLOR_MASK_ALPHA) || transparencyChunk;
    const Layout layout = layoutOf(pixels.bitDepth, pixels.colourType, transparencyChunk);

    size_t rowBytes = 0;
    if (!setTransforms(structs.png, structs.info, layout, hasAlpha, &rowBytes))
        fail(reading);
    QImage decoded(width, height, formatOf(layout, hasAlpha));
    if (decoded.isNull())
        throw std::bad_alloc();
    if (rowBytes != size_t(width) * size_t(decoded.depth() / 8))
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = decoded.scanLine(y);
    if (!readRows(structs.png, structs.info, rows.data()))
        fail(reading);
    takeMetadata(structs.png, structs.info, pixels);

    if (layout == Layout::Rgba8) {
        pixels.image = std::move(decoded).convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (pixels.image.isNull())
            throw std::bad_alloc();
    } else {
        pixels.image = reducedToEightBits(decoded, hasAlpha);
        pixels.deep = std::move(decoded);
    }
    return pixels;
}
