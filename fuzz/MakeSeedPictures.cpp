// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzer's seed pictures: one small file of each kind Vorlix reads, so the
// fuzzer starts inside every decoder instead of having to find the signatures itself.
// Usage: make_seed_pictures FOLDER

#include "JxlFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <functional>

namespace {

constexpr int Width = 12;
constexpr int Height = 8;

// Every pixel differs from its neighbours, so a decoder that misplaces one is visible.
QRgb patternColour(int x, int y)
{
    return qRgb(x * 21, y * 31, (x * 7 + y * 13) % 256);
}

QImage rgbPicture()
{
    QImage picture(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            picture.setPixel(x, y, patternColour(x, y));
    return picture;
}

QImage alphaPicture()
{
    QImage picture(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const QRgb colour = patternColour(x, y);
            picture.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), (x + y) * 13));
        }
    return picture;
}

QImage palettePicture()
{
    QImage picture(Width, Height, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            picture.setPixel(x, y, (x + 2 * y) % 4);
    return picture;
}

QImage greyPicture()
{
    return rgbPicture().convertToFormat(QImage::Format_Grayscale8);
}

QImage deepPicture()
{
    return rgbPicture().convertToFormat(QImage::Format_RGBA64);
}

QByteArray encoded(const QImage &picture, const char *format, const std::function<void(QImageWriter &)> &setUp = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (setUp)
        setUp(writer);
    if (!writer.write(picture))
        qFatal("cannot encode the %s seed: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

void appendLittleEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    appendLittleEndian16(bytes, quint16(value & 0xFFFF));
    appendLittleEndian16(bytes, quint16(value >> 16));
}

// LZW codes of a two-bit palette start three bits wide; a clear code after every two
// pixels keeps the table from growing, so each pixel is one plain three-bit code.
QByteArray gifImageData(const QImage &picture)
{
    constexpr int clearCode = 4, endCode = 5, codeBits = 3;
    QList<int> codes;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if ((y * picture.width() + x) % 2 == 0)
                codes.append(clearCode);
            codes.append(picture.pixelIndex(x, y));
        }
    codes.append(endCode);

    QByteArray packed;
    quint32 pending = 0;
    int pendingBits = 0;
    for (const int code : codes) {
        pending |= quint32(code) << pendingBits;
        pendingBits += codeBits;
        for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            packed.append(char(pending & 0xFF));
    }
    if (pendingBits > 0)
        packed.append(char(pending & 0xFF));

    QByteArray blocks(1, char(2)); // minimum code size
    blocks.append(char(packed.size())).append(packed).append(char(0));
    return blocks;
}

// Qt reads GIF but cannot write it. One frame, a four-colour global table, and a
// graphic control extension marking entry 0 transparent.
QByteArray gifSeed()
{
    const QImage picture = palettePicture();
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, Width);
    appendLittleEndian16(gif, Height);
    gif.append(char(0x91)).append(char(0)).append(char(0)); // global table of 4 entries
    for (const QRgb colour : picture.colorTable())
        gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    gif.append(QByteArray("\x21\xF9\x04\x01\x00\x00\x00\x00", 8));
    gif.append(char(0x2C));
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, Width);
    appendLittleEndian16(gif, Height);
    gif.append(char(0));
    gif.append(gifImageData(picture));
    gif.append(char(0x3B));
    return gif;
}

// Qt writes uncompressed bitmaps only; this one is run-length coded, with a run, an
// absolute run, a delta and the end markers, so the fuzzer meets every RLE8 code.
QByteArray rle8BmpSeed()
{
    constexpr int width = 8, height = 4, colours = 4;
    constexpr char codes[] = "\x08\x01\x00\x00" // a run of 8, end of line
                             "\x00\x04\x00\x01\x02\x03\x04\x02\x00\x00" // absolute 4, run 4
                             "\x00\x02\x02\x00\x06\x03\x00\x00" // delta 2 right, run 6
                             "\x02\x01\x02\x02\x00\x01"; // two runs, end of bitmap
    const QByteArray pixels(codes, sizeof codes - 1);
    constexpr quint32 headersSize = 14 + 40 + 4 * colours;
    QByteArray bmp("BM");
    appendLittleEndian32(bmp, headersSize + quint32(pixels.size()));
    appendLittleEndian32(bmp, 0);
    appendLittleEndian32(bmp, headersSize);
    appendLittleEndian32(bmp, 40);
    appendLittleEndian32(bmp, width);
    appendLittleEndian32(bmp, height);
    appendLittleEndian16(bmp, 1); // planes
    appendLittleEndian16(bmp, 8); // bits per pixel
    appendLittleEndian32(bmp, 1); // RLE8
    appendLittleEndian32(bmp, quint32(pixels.size()));
    appendLittleEndian32(bmp, 2835);
    appendLittleEndian32(bmp, 2835);
    appendLittleEndian32(bmp, colours);
    appendLittleEndian32(bmp, 0);
    for (const QRgb colour : palettePicture().colorTable())
        appendLittleEndian32(bmp, colour & 0xFFFFFF);
    return bmp + pixels;
}

// JPEG XL through libjxl, as the format tests write it: Qt has no writer for it.
JxlRecipe jxlRecipe(bool lossless, int bits, bool alpha)
{
    JxlRecipe recipe;
    recipe.lossless = lossless;
    recipe.bits = bits;
    recipe.alpha = alpha;
    return recipe;
}

// A turned container whose EXIF and XMP boxes are Brotli-compressed.
QByteArray jxlWithBoxesSeed()
{
    JxlRecipe recipe = jxlRecipe(true, 8, false);
    recipe.orientation = 6;
    recipe.exif = QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    recipe.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    recipe.brotliBoxes = true;
    return jxlFile(rgbPicture(), recipe);
}

void write(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_seed_pictures FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    write(folder, "bmp-24bit.bmp", encoded(rgbPicture(), "bmp"));
    write(folder, "bmp-8bit-palette.bmp", encoded(palettePicture(), "bmp"));
    write(folder, "bmp-8bit-rle.bmp", rle8BmpSeed());
    write(folder, "png-rgb.png", encoded(rgbPicture(), "png"));
    write(folder, "png-palette.png", encoded(palettePicture(), "png"));
    write(folder, "png-grey.png", encoded(greyPicture(), "png"));
    write(folder, "png-alpha.png", encoded(alphaPicture(), "png"));
    write(folder, "png-16bit.png", encoded(deepPicture(), "png"));
    write(folder, "jpeg-baseline.jpg", encoded(rgbPicture(), "jpeg", [](QImageWriter &w) { w.setQuality(50); }));
    write(folder, "jpeg-progressive.jpg", encoded(rgbPicture(), "jpeg", [](QImageWriter &w) {
              w.setQuality(50);
              w.setProgressiveScanWrite(true);
          }));
    write(folder, "jpeg-rotated.jpg", encoded(rgbPicture(), "jpeg", [](QImageWriter &w) {
              w.setQuality(50);
              w.setTransformation(QImageIOHandler::TransformationRotate90);
          }));
    write(folder, "gif-transparent.gif", gifSeed());
    write(folder, "tiff-lzw.tif", encoded(rgbPicture(), "tiff", [](QImageWriter &w) { w.setCompression(1); }));
    write(folder, "tiff-palette.tif", encoded(palettePicture(), "tiff"));
    write(folder, "webp-lossless.webp", encoded(alphaPicture(), "webp", [](QImageWriter &w) { w.setQuality(100); }));
    write(folder, "webp-lossy.webp", encoded(rgbPicture(), "webp", [](QImageWriter &w) { w.setQuality(50); }));
    write(folder, "jxl-lossless-alpha.jxl", jxlFile(alphaPicture(), jxlRecipe(true, 8, true)));
    write(folder, "jxl-lossless-16bit.jxl", jxlFile(deepPicture(), jxlRecipe(true, 16, false)));
    write(folder, "jxl-lossy-10bit-alpha.jxl", jxlFile(alphaPicture(), jxlRecipe(false, 10, true)));
    write(folder, "jxl-turned-brotli-exif-xmp.jxl", jxlWithBoxesSeed());
    write(folder, "jxl-from-jpeg.jxl",
          jxlFromJpeg(encoded(rgbPicture(), "jpeg", [](QImageWriter &w) { w.setQuality(50); })));
    return 0;
}
