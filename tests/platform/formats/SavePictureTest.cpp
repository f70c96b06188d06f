// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralSwirl.h"
#include "PictureBytes.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PixelCompare.h"
#include "RingWalk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs a picture file through load, swirl and save, then judges the bytes left on disk. A case's
// file is built in memory and written to a temporary folder; LoadPicture reads it, swirled() turns
// it, and SavePicture writes over the same path. The expected pixels come from literalSwirl
// applied to the loaded image, so both sides must use this one angle. Lossless kinds have to match
// pixel for pixel, while JPEG is compared with a fresh encode of the expected swirl.
constexpr double Twist = 60;

// What the dialog hands to SavePicture after OK: the swirled working surface with the
// kind the picture was read as.
Picture swirled(const Picture &picture)
{
    // Both surfaces start from the same image, but writes to dest do not reach source, so the walk
    // has unswirled pixels to read throughout. Pixels the walk leaves alone keep their original
    // colour in dest.
    const Surface source(picture.image);
    Surface dest(picture.image);
    RingWalk(source, dest, Twist).run([](double) { });
    // The kind travels with the new pixels; without it nothing in the picture would tell what sort
    // of file it came from.
    return Picture{dest.image(), picture.kind, {}};
}

QImage sixteenBitPicture(bool grey)
{
    // Format_Grayscale16 holds one quint16 per pixel, which is what lets the loop below write
    // through a cast scan line.
    QImage picture(29, 21, grey ? QImage::Format_Grayscale16 : QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The levels need all 16 bits: at (1, 0) the level is 2111, which is no multiple of
            // 257, so a trip through 8 bits would change it. The sum wraps, as at (28, 20), where
            // 59108 + 19540 = 78648 becomes 13112. Alpha in the colour picture runs from 20000 to
            // 60000, so no pixel is fully opaque or fully transparent.
            const quint16 level = quint16((x * 2111 + y * 977) % 65536);
            if (grey)
                reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = level;
            else
                picture.setPixelColor(
                    x, y,
                    QColor::fromRgba64(level, quint16(65535 - level), quint16(x * 3001), quint16(20000 + y * 2000)));
        }
    return picture;
}

struct KindCase
{
    const char *name;
    // A function rather than bytes, so that encoding happens inside the running test and not while
    // the table is initialised.
    std::function<QByteArray()> file;
    // The name the file gets on disk. In PngNamedJpg and BmpNamedPng the extension contradicts the
    // content, and the content has to win.
    const char *misleadingName;
    PictureFormat savedAs;
    // What Qt's reader yields for the saved file, which can differ from how the file stores its
    // pixels, as in the GIF and premultiplied TIFF rows.
    QImage::Format reloadedFormat;
};

// The width of 31 leaves one-bit rows ending inside a byte: three full bytes and seven bits of a
// fourth. The WebP rows ask for quality 100, at which Qt's writer codes losslessly.
const KindCase Kinds[] = {
    {"PngNamedJpg", [] { return encodedAs(distinctPicture(31, 23), "png"); }, "picture.jpg", PictureFormat::Png,
     QImage::Format_RGB32},
    {"PngWithAlpha", [] { return encodedAs(distinctPicture(31, 23, true), "png"); }, "picture.png", PictureFormat::Png,
     QImage::Format_ARGB32},
    {"PalettePng", [] { return encodedAs(palettePicture(31, 23, 40, false), "png"); }, "picture.png",
     PictureFormat::Png, QImage::Format_Indexed8},
    {"PalettePngWithTransparency", [] { return encodedAs(palettePicture(31, 23, 40, true), "png"); }, "picture.png",
     PictureFormat::Png, QImage::Format_Indexed8},
    {"GreyPng", [] { return encodedAs(greyPicture(31, 23), "png"); }, "picture.png", PictureFormat::Png,
     QImage::Format_Grayscale8},
    {"OneBitPng", [] { return encodedAs(oneBitPicture(31, 23), "png"); }, "picture.png", PictureFormat::Png,
     QImage::Format_Mono},
    // A 16-bit picture stays 16-bit (its full-depth pixels are the format tests' business).
    {"SixteenBitPngStaysSixteenBit", [] { return encodedAs(sixteenBitPicture(false), "png"); }, "picture.png",
     PictureFormat::Png, QImage::Format_RGBA64},
    {"SixteenBitGreyPngStaysSixteenBitGrey", [] { return encodedAs(sixteenBitPicture(true), "png"); }, "picture.png",
     PictureFormat::Png, QImage::Format_Grayscale16},
    {"BmpNamedPng", [] { return encodedAs(distinctPicture(31, 23), "bmp"); }, "picture.png", PictureFormat::Bmp,
     QImage::Format_RGB32},
    {"PaletteBmp", [] { return encodedAs(palettePicture(31, 23, 40, false), "bmp"); }, "picture.bmp",
     PictureFormat::Bmp, QImage::Format_Indexed8},
    {"OneBitBmp", [] { return encodedAs(oneBitPicture(31, 23), "bmp"); }, "picture.bmp", PictureFormat::Bmp,
     QImage::Format_Mono},
    // Qt's GIF reader gives true colour, not the palette; the file itself stays a GIF.
    {"GifStaysGif", [] { return gifOf({palettePicture(31, 23, 100, false)}); }, "picture.gif", PictureFormat::Gif,
     QImage::Format_RGB32},
    {"Tiff", [] { return encodedAs(distinctPicture(31, 23), "tiff"); }, "picture.tif", PictureFormat::Tiff,
     QImage::Format_RGB32},
    {"TiffWithAlpha", [] { return encodedAs(distinctPicture(31, 23, true), "tiff"); }, "picture.tif",
     PictureFormat::Tiff, QImage::Format_ARGB32_Premultiplied},
    {"PaletteTiff", [] { return encodedAs(palettePicture(31, 23, 40, false), "tiff"); }, "picture.tif",
     PictureFormat::Tiff, QImage::Format_Indexed8},
    {"GreyTiff", [] { return encodedAs(greyPicture(31, 23), "tiff"); }, "picture.tif", PictureFormat::Tiff,
     QImage::Format_Grayscale8},
    {"WebPStaysLossless", [] { return encodedAs(distinctPicture(31, 23), "webp", 100); }, "picture.webp",
     PictureFormat::WebP, QImage::Format_RGB32},
    {"WebPWithAlphaStaysLossless", [] { return encodedAs(distinctPicture(31, 23, true), "webp", 100); }, "picture.webp",
     PictureFormat::WebP, QImage::Format_ARGB32},
};

class SavedKind : public ::testing::TestWithParam<KindCase>
{
protected:
    // GoogleTest builds a new fixture for each case, so cases sharing a file name get separate
    // folders, deleted with the fixture.
    QTemporaryDir folder;
};

TEST_P(SavedKind, SwirledPictureComesBackExactlyInItsFormatAndKind)
{
    const KindCase &kind = GetParam();
    const QString path = folder.filePath(QString::fromLatin1(kind.misleadingName));
    const QByteArray file = kind.file();
    writeBytes(path, file);
    const Picture original = LoadPicture(path);

    SavePicture(swirled(original), path);

    // The result is decoded from its raw bytes by Qt instead of LoadPicture, so a mistake made
    // alike in loading and saving cannot cancel out. It also makes Qt go by the content, as no
    // file name is passed.
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(sniffPictureFormat(saved), kind.savedAs);
    const QImage reloaded = QImage::fromData(saved);
    ASSERT_FALSE(reloaded.isNull());
    EXPECT_EQ(reloaded.format(), kind.reloadedFormat);
    // The whole colour table must survive, in order and with its unused entries, which pixel
    // colours alone could not show.
    if (reloaded.format() == QImage::Format_Indexed8 || reloaded.format() == QImage::Format_Mono) {
        EXPECT_EQ(reloaded.colorTable(), QImage::fromData(file).colorTable());
    }
    // A reader that premultiplies (Qt's, for TIFF) is compared with the swirl premultiplied
    // the same way: colours under low alpha lose precision only in that step.
    QImage expected = literalSwirl(original.image, Twist);
    // For example, red 200 at alpha 10 premultiplies to 8, which would read back as 204.
    if (reloaded.format() == QImage::Format_ARGB32_Premultiplied)
        expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(samePixels(reloaded, expected));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedKind, ::testing::ValuesIn(Kinds),
                         [](const auto &info) { return std::string(info.param.name); });

// A JPEG cannot come back exactly; it must come back as the swirled pixels quantised
// with the file's own tables (those of quality 80 here) and in its own colour model.
class SavedJpeg : public ::testing::TestWithParam<std::tuple<const char *, QImage>>
{
protected:
    QTemporaryDir folder;
};

TEST_P(SavedJpeg, IsTheSwirlEncodedWithTheFilesOwnQuality)
{
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    writeBytes(path, encodedAs(std::get<1>(GetParam()), "jpeg", 80));
    const Picture original = LoadPicture(path);

    SavePicture(swirled(original), path);

    // Converting back to the loaded format makes the grey case encode as a one-component JPEG, as
    // its source file was.
    const QImage expected = literalSwirl(original.image, Twist).convertToFormat(original.image.format());
    const QImage saved = QImage::fromData(readBytes(path));
    // Both sides go through the same decoder, and pixels are compared instead of bytes, so the
    // files may differ in headers or entropy coding.
    EXPECT_TRUE(samePixels(saved, QImage::fromData(encodedAs(expected, "jpeg", 80))));
    // The starting file is decoded again to learn the format, so a grey photo saved as colour
    // fails even if its pixels look the same.
    EXPECT_EQ(saved.format(), QImage::fromData(encodedAs(std::get<1>(GetParam()), "jpeg", 80)).format());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedJpeg,
                         ::testing::Values(std::tuple{"Colour", distinctPicture(40, 30)},
                                           std::tuple{"Grey", greyPicture(40, 30)}),
                         [](const auto &info) { return std::string(std::get<0>(info.param)); });

} // namespace
