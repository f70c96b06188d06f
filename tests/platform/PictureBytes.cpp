// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <stdexcept>

namespace {

// GIF stores its 16-bit fields low byte first: 300, or 0x012C, becomes 2C 01.
void appendLittleEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

// JPEG segment lengths, and Exif data marked MM, put the high byte first.
void appendBigEndian16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8)).append(char(value & 0xFF));
}

// LZW codes with a minimum code size of 7 are 8 bits wide until the code table fills;
// a clear code before that keeps every code one plain byte.
QByteArray gifImageData(const QImage &frame)
{
    // With a minimum code size of 7, the clear code is 2^7 = 128 and the end code is the next one,
    // 129.
    constexpr char clearCode = char(128), endCode = char(129);
    // New table entries start at 130, and each code after the first adds one. After 120 codes the
    // last entry is 130 + 118 = 248, short of the 256 at which codes would widen to 9 bits.
    constexpr int codesBeforeTableGrows = 120;
    QByteArray codes;
    // Starting at the limit makes the first pixel emit a clear code before itself.
    int sinceClear = codesBeforeTableGrows;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (sinceClear == codesBeforeTableGrows) {
                codes.append(clearCode);
                sinceClear = 0;
            }
            // The palette index is itself the code, so it must be below 128 or it would be read as
            // a clear or end code.
            codes.append(char(frame.pixelIndex(x, y)));
            ++sinceClear;
        }
    codes.append(endCode);

    QByteArray blocks;
    blocks.append(char(7)); // minimum code size
    // A sub-block's length is a single byte, so it holds at most 255 codes: 300 codes are split
    // into 255 and 45.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        blocks.append(char(block.size())).append(block);
    }
    // A block of length zero ends the image data.
    blocks.append(char(0));
    return blocks;
}

} // namespace

QByteArray encodedAs(const QImage &picture, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(picture))
        throw std::runtime_error("the fixture could not be encoded: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray gifOf(const QList<QImage> &frames)
{
    // The list must not be empty, as front() needs an element. The first frame also sets the
    // screen size and the palette.
    const QImage &first = frames.front();
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, quint16(first.width()));
    appendLittleEndian16(gif, quint16(first.height()));
    gif.append(char(0xE6)).append(char(0)).append(char(0)); // 128-entry global colour table
    // The header promises 128 entries, so a shorter palette is filled up with black to keep later
    // bytes in place.
    for (int i = 0; i < 128; ++i) {
        const QRgb colour = i < first.colorCount() ? first.color(i) : qRgb(0, 0, 0);
        gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    for (const QImage &frame : frames) {
        // The explicit length keeps the zero bytes, at which a plain string literal would end.
        gif.append(QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8)); // 0.1 s per frame
        gif.append(char(0x2C));
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, quint16(frame.width()));
        appendLittleEndian16(gif, quint16(frame.height()));
        // No flags are set, so there is no local colour table and the frame uses the global one.
        gif.append(char(0));
        gif.append(gifImageData(frame));
    }
    gif.append(char(0x3B));
    return gif;
}

QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray tiff("MM\0*\0\0\0\x08", 8); // big-endian, first directory at offset 8
    tiff.append(QByteArray("\0\x01", 2)); // one entry
    tiff.append(QByteArray("\x01\x12\0\x03\0\0\0\x01", 8)); // Orientation, SHORT, count 1
    appendBigEndian16(tiff, orientation);
    // The SHORT takes the first two bytes of a four-byte value field; these zeros fill the rest.
    tiff.append(QByteArray(2, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;

    QByteArray segment("\xFF\xE1", 2);
    // The length counts its own two bytes but not the marker: 6 + 26 bytes of payload give 34.
    appendBigEndian16(segment, quint16(payload.size() + 2));
    segment.append(payload);
    // The first two bytes are the start-of-image marker, which has to stay in front.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray withEntropyDataHollowed(const QByteArray &jpeg)
{
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (scan < 0)
        throw std::runtime_error("the fixture JPEG has no scan");
    // The scan header's length includes its own two bytes, so for a marker at 600 and a length of
    // 12 the entropy data starts at 614.
    const qsizetype entropyStart = scan + 2 + qFromBigEndian<quint16>(jpeg.constData() + scan + 2);
    const qsizetype entropyEnd = jpeg.size() - 2; // the end-of-image marker stays
    // Of 1000 entropy bytes the first and last 250 stay; any remainder of the division goes with
    // the middle.
    const qsizetype quarter = (entropyEnd - entropyStart) / 4;
    return jpeg.left(entropyStart + quarter) + jpeg.mid(entropyEnd - quarter);
}

QImage palettePicture(int width, int height, int colours, bool withAlpha)
{
    QImage picture(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    // The multipliers are odd, so each channel but a fixed alpha takes 256 different values before
    // repeating. Entry 1 is (37, 91, 70).
    for (int i = 0; i < colours; ++i)
        table << qRgba((i * 37) % 256, (i * 91) % 256, (i * 53 + 17) % 256, withAlpha ? (i * 71) % 256 : 255);
    picture.setColorTable(table);
    // The modulo keeps each index inside the table, so colours must be at least 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x * 7 + y * 13) % colours);
    return picture;
}

QImage greyPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = uchar((x * 11 + y * 7) % 256);
    return picture;
}

QImage oneBitPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The top row starts 1 1 0 0 1, from x * x modulo 5 being 0, 1, 4, 4, 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x * x + y * 3) % 5 < 2 ? 1 : 0);
    return picture;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A short write counts as a failure too, so a test does not go on with part of a fixture.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("the fixture file could not be written: " + path.toStdString());
}
