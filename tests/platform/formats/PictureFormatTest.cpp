// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

namespace {

// Enough detail that the JPEG encoder produces real entropy-coded data and every
// cut point below lands inside the pixels rather than in padding.
QImage samplePicture()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // Red reaches 39 * 6 = 234 and green 29 * 8 = 232, so both fit a byte. Blue would reach
        // 7917 and is masked to its low eight bits, which makes it jump about. Nothing here is
        // random, so repeated calls give the same picture.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y * 7) & 0xFF));
    }
    return picture;
}

QByteArray encodedByQt(const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Set for each format, though only the JPEG caller asks for true.
    writer.setProgressiveScanWrite(progressive);
    // ADD_FAILURE records the failure and carries on, which a function returning a value needs;
    // the fatal macros return nothing. The caller then gets whatever was written, possibly
    // nothing.
    if (!writer.write(samplePicture()))
        ADD_FAILURE() << "Qt could not encode " << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// The parameter type makes the compiler reject a constant outside 0..255 in the hand-written files
// below.
QByteArray fromBytes(std::initializer_list<quint8> bytes)
{
    QByteArray result;
    for (const quint8 byte : bytes)
        result.append(char(byte));
    return result;
}

// Overwrites four bytes in place and does not grow the array, so offset + 4 must not exceed its
// size.
void putLittleEndian32(QByteArray &data, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

QByteArray pngFile()
{
    // This and the following wrappers take no arguments, so that the tables can hold them as plain
    // function pointers.
    return encodedByQt("png");
}
QByteArray jpegFile()
{
    return encodedByQt("jpeg");
}
QByteArray progressiveJpegFile()
{
    return encodedByQt("jpeg", true);
}
QByteArray bmpFile()
{
    return encodedByQt("bmp");
}
QByteArray tiffFile()
{
    return encodedByQt("tiff");
}
QByteArray webpFile()
{
    return encodedByQt("webp");
}

QByteArray topDownBmpFile()
{
    QByteArray bmp = bmpFile();
    // Offset 22 holds the signed height, and a negative one means the rows run from top to bottom.
    // Here 30 becomes -30, stored as E2 FF FF FF. The rows themselves are not reordered, so the
    // picture appears upside down, which is no matter to tests that ask whether it decodes.
    putLittleEndian32(bmp, 22, quint32(-samplePicture().height()));
    return bmp;
}

// OS/2-style 12-byte core header: its fields sit elsewhere than in the later headers.
QByteArray coreHeaderBmpFile()
{
    // The pixels begin at 14 + 12 = 26. Each row has two pixels of three bytes and two of padding,
    // so two rows take 16 bytes and the file 42, the size it states.
    return fromBytes({
        'B', 'M', 42, 0,  0, 0,    0,    0,    0,    0,    26,   0, 0, 0,    12,   0,    0,    0,    2,    0, 2,
        0,   1,   0,  24, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0,
    });
}

// 4x2 RLE8 picture. The first row is an absolute run whose pixels read 00 01 00 01, the
// same bytes as the end-of-bitmap code; the second holds an odd absolute run and its pad.
QByteArray rle8BmpFile()
{
    // The 18 data bytes start at offset 62. 00 04 opens a run of four literal pixels, 00 01 00 01,
    // and 00 00 ends the row. 00 03 opens three pixels, 01 00 01, with one pad byte. 01 00 repeats
    // index 0 once to complete the row, and 00 01 ends the picture. A scan for the first 00 01
    // would stop inside the first row.
    return fromBytes({
        'B',  'M',  80,   0,    0,    0,    0,    0,    0,    0,    62,   0,    0,    0,    40,   0,
        0,    0,    4,    0,    0,    0,    2,    0,    0,    0,    1,    0,    8,    0,    1,    0,
        0,    0,    18,   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    2,    0,
        0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x04,
        0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01,
    });
}

// 5x1 RLE4 picture: one absolute run of five pixels, which is three bytes and a pad.
QByteArray rle4BmpFile()
{
    // After the 62 bytes of headers and palette, 00 05 announces five pixels, 01 01 00 holds them
    // as the half-bytes 0, 1, 0, 1, 0 with one half-byte unused, 00 pads to an even length, and 00
    // 01 ends the picture.
    return fromBytes({
        'B',  'M',  70,   0,    0,    0,    0,    0,    0,    0,    62,   0,    0,    0,    40,   0,    0, 0,
        5,    0,    0,    0,    1,    0,    0,    0,    1,    0,    4,    0,    2,    0,    0,    0,    8, 0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    2,    0,    0,    0,    0,    0,    0, 0,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
    });
}

// Qt cannot write GIF, so this 2x2 black-and-white picture is assembled by hand.
QByteArray gifFile()
{
    // The flag byte 0x80 announces a global table of two colours. The three data bytes 44 02 05
    // are read from the lowest bit up: the codes 4 (clear), 0, 1, 1 take three bits each, then 0
    // and 5 (end) take four, as the code table has grown to eight entries. The pixels are 0, 1 and
    // 1, 0.
    return fromBytes({
        'G',  'I', 'F', '8', '9', 'a',  2, 0, 2, 0, 0x80, 0, 0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4,
        0x00, 0,   0,   0,   0,   0x2C, 0, 0, 0, 0, 2,    0, 2, 0,    0x00, 2,    3,    0x44, 0x02, 0x05, 0,    0x3B,
    });
}

// The same picture with its colours in a local table instead.
QByteArray localColourTableGifFile()
{
    // The screen's flag byte is 0x00 and the image's own is 0x80, so the six colour bytes come
    // after the image descriptor. A reader that looks for colours only after the screen header
    // would lose its place.
    return fromBytes({
        'G', 'I', 'F', '8', '7',  'a',  2,    0,    2,    0,    0x00, 0, 0, 0x2C, 0,    0,    0, 0,
        2,   0,   2,   0,   0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 2, 3, 0x44, 0x02, 0x05, 0, 0x3B,
    });
}

// 16x16 grey TIFF with its directory before the strip, the layout other programs write
// and the one where a cut leaves a readable directory behind.
QByteArray directoryFirstTiffFile()
{
    // The directory starts at 8 and takes 2 + 8 * 12 + 4 = 110 - 8 bytes, so the strip starts at
    // 110, as its offset entry says. With 256 bytes of pixels the file has 366; half of that is
    // 183, which leaves the directory whole and the strip cut.
    QByteArray tiff = fromBytes({
        'I',  'I',  42,   0,    8, 0, 0, 0,  8, 0,   0x00, 0x01, 3,    0,    1,    0, 0, 0, 16, 0, 0, 0,  0x01,
        0x01, 3,    0,    1,    0, 0, 0, 16, 0, 0,   0,    0x02, 0x01, 3,    0,    1, 0, 0, 0,  8, 0, 0,  0,
        0x03, 0x01, 3,    0,    1, 0, 0, 0,  1, 0,   0,    0,    0x06, 0x01, 3,    0, 1, 0, 0,  0, 1, 0,  0,
        0,    0x11, 0x01, 4,    0, 1, 0, 0,  0, 110, 0,    0,    0,    0x16, 0x01, 3, 0, 1, 0,  0, 0, 16, 0,
        0,    0,    0x17, 0x01, 4, 0, 1, 0,  0, 0,   0,    1,    0,    0,    0,    0, 0, 0,
    });
    for (int pixel = 0; pixel < 16 * 16; ++pixel)
        tiff.append(char(pixel));
    return tiff;
}

QImage decodedByQt(const QByteArray &bytes, const QByteArray &formatName)
{
    // QBuffer wants a pointer to an array it may change, so it gets a copy of the const argument.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // An empty format name lets Qt decide by content. A failed read gives a null image, which is
    // what the caller tests for.
    return QImageReader(&buffer, formatName).read();
}

struct Fixture
{
    const char *name;
    PictureFormat format;
    // A pointer, not the bytes: the constants below are built before main runs, and the encoding
    // waits until a test asks for it.
    QByteArray (*bytes)();
    // Where the AfterHeader cut falls. It must be smaller than the whole file, or nothing would be
    // cut off.
    qsizetype headerSize;
};

// Lets GoogleTest print a fixture by name in failure messages, and not as raw bytes.
std::ostream &operator<<(std::ostream &out, const Fixture &fixture)
{
    return out << fixture.name;
}

// 33 is the signature, 8, plus the first chunk: length 4, type 4, contents 13 and checksum 4.
const Fixture png{"Png", PictureFormat::Png, pngFile, 33};
// 20 is the two-byte start marker plus the 18 bytes of the JFIF segment, marker included.
const Fixture jpeg{"Jpeg", PictureFormat::Jpeg, jpegFile, 20};
const Fixture progressiveJpeg{"ProgressiveJpeg", PictureFormat::Jpeg, progressiveJpegFile, 20};
// 54 is the file header, 14, plus the 40-byte information header; the run-length files below add a
// palette of two four-byte colours and come to 62.
const Fixture bmp{"Bmp", PictureFormat::Bmp, bmpFile, 54};
const Fixture topDownBmp{"TopDownBmp", PictureFormat::Bmp, topDownBmpFile, 54};
const Fixture coreHeaderBmp{"CoreHeaderBmp", PictureFormat::Bmp, coreHeaderBmpFile, 26};
const Fixture rle8Bmp{"Rle8Bmp", PictureFormat::Bmp, rle8BmpFile, 62};
const Fixture rle4Bmp{"Rle4Bmp", PictureFormat::Bmp, rle4BmpFile, 62};
// 13 is the six-byte signature and version plus the seven-byte screen descriptor.
const Fixture gif{"Gif", PictureFormat::Gif, gifFile, 13};
const Fixture localColourTableGif{"LocalColourTableGif", PictureFormat::Gif, localColourTableGifFile, 13};
// 12 covers RIFF, the four-byte size and WEBP, so the cut leaves no chunk at all.
const Fixture webp{"WebP", PictureFormat::WebP, webpFile, 12};
// 8 covers the byte order, the number 42 and the directory's offset, so after that cut the offset
// points past the end.
const Fixture tiff{"Tiff", PictureFormat::Tiff, tiffFile, 8};
const Fixture directoryFirstTiff{"DirectoryFirstTiff", PictureFormat::Tiff, directoryFirstTiffFile, 8};

// Shared by the whole-file and the cut-file tests, so a fixture added here joins both. It has to
// come after the constants it copies, because objects in one source file are initialised in order.
const auto fixtures = ::testing::Values(png, jpeg, progressiveJpeg, bmp, topDownBmp, coreHeaderBmp, rle8Bmp, rle4Bmp,
                                        gif, localColourTableGif, webp, tiff, directoryFirstTiff);

std::string fixtureName(const ::testing::TestParamInfo<Fixture> &info)
{
    return info.param.name;
}

// ---- Whole files ----

class WholeFile : public ::testing::TestWithParam<Fixture>
{ };

TEST_P(WholeFile, IsSniffedAsItsFormat)
{
    EXPECT_EQ(sniffPictureFormat(GetParam().bytes()), GetParam().format);
}

// Also proves each fixture is a real picture, so a "not cut short" verdict means something.
TEST_P(WholeFile, IsAPictureQtDecodes)
{
    EXPECT_FALSE(decodedByQt(GetParam().bytes(), {}).isNull());
}

// True when the format's codec refuses the file as damaged or cut short.
bool isRefusedAsDamaged(PictureFormat format, const QByteArray &bytes)
{
    // False covers two outcomes: the codec read the bytes, or it failed with a problem other than
    // Damaged. An exception of another type is not caught and fails the test.
    try {
        codecFor(format).decode(bytes);
    } catch (const DecodeFailure &failure) {
        return failure.problem() == DecodeProblem::Damaged;
    }
    return false;
}

TEST_P(WholeFile, IsReadByItsCodec)
{
    // The codec is chosen by the fixture's stated format, not by sniffing, so this test does not
    // depend on the sniffer.
    EXPECT_FALSE(isRefusedAsDamaged(GetParam().format, GetParam().bytes()));
}

INSTANTIATE_TEST_SUITE_P(All, WholeFile, fixtures, fixtureName);

// ---- Files cut at typical points ----

enum class CutPoint { AfterHeader, Middle, OneByteShort };

qsizetype cutLength(CutPoint cut, const Fixture &fixture, qsizetype wholeSize)
{
    // No default branch, so that a compiler can warn when a new cut point is left out. For the 80
    // bytes of Rle8Bmp the three lengths are 62, 40 and 79.
    switch (cut) {
    case CutPoint::AfterHeader:
        return fixture.headerSize;
    case CutPoint::Middle:
        return wholeSize / 2;
    case CutPoint::OneByteShort:
        break;
    }
    return wholeSize - 1;
}

const char *cutPointName(CutPoint cut)
{
    switch (cut) {
    case CutPoint::AfterHeader:
        return "AfterHeader";
    case CutPoint::Middle:
        return "Middle";
    case CutPoint::OneByteShort:
        break;
    }
    return "OneByteShort";
}

std::ostream &operator<<(std::ostream &out, CutPoint cut)
{
    return out << cutPointName(cut);
}

using CutFixture = std::tuple<Fixture, CutPoint>;

std::string cutFixtureName(const ::testing::TestParamInfo<CutFixture> &info)
{
    // Gives names such as Png_AfterHeader. The pair of fixture and cut is unique, as GoogleTest
    // requires.
    return std::string(std::get<0>(info.param).name) + "_" + cutPointName(std::get<1>(info.param));
}

QByteArray cutFile(const CutFixture &param)
{
    const auto &[fixture, cut] = param;
    // Encoded afresh for each cut; the length must be taken from these same bytes for OneByteShort
    // to drop exactly one.
    const QByteArray whole = fixture.bytes();
    return whole.left(cutLength(cut, fixture, whole.size()));
}

// Each format's own library reports a file that ends early; should an upgrade of one
// start filling such files in instead, this is where it shows.
class CutFile : public ::testing::TestWithParam<CutFixture>
{ };

TEST_P(CutFile, IsRefusedAsDamagedByItsCodec)
{
    EXPECT_TRUE(isRefusedAsDamaged(std::get<0>(GetParam()).format, cutFile(GetParam())));
}

// Combine pairs each of the 13 fixtures with each of the 3 cuts, which makes 39 tests.
INSTANTIATE_TEST_SUITE_P(
    All, CutFile,
    ::testing::Combine(fixtures, ::testing::Values(CutPoint::AfterHeader, CutPoint::Middle, CutPoint::OneByteShort)),
    cutFixtureName);

// ---- Edited and hostile files ----

struct EditedFile
{
    const char *name;
    PictureFormat format;
    QByteArray (*bytes)();
    // The verdict expected from the decoder: true when it must refuse the file as damaged.
    bool cutShort;
};

std::ostream &operator<<(std::ostream &out, const EditedFile &file)
{
    return out << file.name;
}

QByteArray jpegCutBeforeEndOfImage()
{
    // The last two bytes are the end-of-image marker FF D9. The picture data before it is
    // complete, so the missing marker is all there is to notice.
    return jpegFile().chopped(2);
}
QByteArray progressiveJpegCutBeforeEndOfImage()
{
    return progressiveJpegFile().chopped(2);
}
QByteArray jpegWithBytesAfterEndOfImage()
{
    // The text has 18 characters and the start-of-image marker 2, hence 20. The file no longer
    // ends in FF D9, so a check of its last two bytes would wrongly call it cut.
    return jpegFile() + QByteArray("camera maker notes\xFF\xD8", 20);
}

// An Exif-style APP1 segment carrying a complete JPEG, as cameras store thumbnails.
QByteArray jpegWithThumbnail()
{
    const QByteArray thumbnail = jpegFile();
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumbnail;
    QByteArray segmentLength(2, '\0');
    // The segment's length is big-endian and counts its own two bytes but not the marker before
    // it. It has 16 bits, so the payload, thumbnail included, may be at most 65533 bytes.
    qToBigEndian(quint16(payload.size() + 2), segmentLength.data());
    const QByteArray main = jpegFile();
    // The segment goes directly after the main picture's two-byte start marker, and the rest of
    // that picture follows unchanged.
    return main.left(2) + QByteArray("\xFF\xE1", 2) + segmentLength + payload + main.mid(2);
}

QByteArray jpegCutAfterItsThumbnail()
{
    // Start marker 2, segment marker and length 4, Exif prefix 6, then the thumbnail. The cut file
    // thus ends in the thumbnail's own FF D9, and a check of the last two bytes would take it for
    // complete. The sum relies on jpegFile giving the same bytes on each call.
    const qsizetype thumbnailEnd = 2 + 4 + 6 + jpegFile().size();
    return jpegWithThumbnail().left(thumbnailEnd);
}

QByteArray webpClaimingFourGigabytes()
{
    QByteArray webp = webpFile();
    // Offset 4 holds the RIFF size. FFFFFFFF claims 4294967295 bytes, while the data that follows
    // is unchanged.
    putLittleEndian32(webp, 4, 0xFFFFFFFF);
    return webp;
}

QByteArray nothing()
{
    return {};
}

class EditedForItsDecoder : public ::testing::TestWithParam<EditedFile>
{ };

TEST_P(EditedForItsDecoder, IsJudgedByItsDecoder)
{
    // The bytes go straight to the codec, past the sniffer, so even an empty array reaches the
    // decoder and must be answered with a refusal.
    EXPECT_EQ(isRefusedAsDamaged(GetParam().format, GetParam().bytes()), GetParam().cutShort);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditedForItsDecoder,
    ::testing::Values(
        EditedFile{"JpegCutBeforeEndOfImage", PictureFormat::Jpeg, jpegCutBeforeEndOfImage, true},
        EditedFile{"ProgressiveJpegCutBeforeEndOfImage", PictureFormat::Jpeg, progressiveJpegCutBeforeEndOfImage, true},
        EditedFile{"JpegWithBytesAfterEndOfImage", PictureFormat::Jpeg, jpegWithBytesAfterEndOfImage, false},
        EditedFile{"JpegWithThumbnail", PictureFormat::Jpeg, jpegWithThumbnail, false},
        EditedFile{"JpegCutAfterItsThumbnail", PictureFormat::Jpeg, jpegCutAfterItsThumbnail, true},
        EditedFile{"EmptyJpeg", PictureFormat::Jpeg, nothing, true},
        EditedFile{"WebPClaimingFourGigabytes", PictureFormat::WebP, webpClaimingFourGigabytes, true},
        EditedFile{"EmptyWebP", PictureFormat::WebP, nothing, true}),
    [](const ::testing::TestParamInfo<EditedFile> &info) { return std::string(info.param.name); });

// ---- Sniffing of what is not one of our pictures, or barely is ----

struct SniffCase
{
    const char *name;
    QByteArray (*bytes)();
    // Unknown where the bytes must not be taken for a picture.
    PictureFormat format;
};

std::ostream &operator<<(std::ostream &out, const SniffCase &sniffCase)
{
    return out << sniffCase.name;
}

QByteArray plainText()
{
    return "Dear diary, today I swirled a photo of the cat.\n";
}
QByteArray bmwLetter()
{
    // Begins with BM, the whole BMP signature, so those two letters alone must not be enough to
    // decide.
    return "BMW owners' club newsletter, spring edition";
}
QByteArray waveSound()
{
    // WebP files also begin with RIFF and a size; the difference is in bytes 8 to 11, WAVE here
    // and WEBP there. The length is given because the size contains zero bytes.
    return QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
}
QByteArray pngSignatureOneByteShort()
{
    // The PNG signature has eight bytes; seven of them must not count as a match.
    return pngFile().left(7);
}
QByteArray gif87Header()
{
    // Six bytes and no picture behind them: sniffing looks at the signature, not at whether the
    // file is complete.
    return "GIF87a";
}
QByteArray bigEndianTiffHeader()
{
    // The mirror image of the little-endian fixtures: MM, then 42 as 00 2A, then the directory
    // offset 8 with its highest byte first.
    return QByteArray("MM\0*\0\0\0\x08", 8);
}

QByteArray randomBytes()
{
    // The C++ standard fixes the sequence of this generator for a given seed, so the bytes are the
    // same on each platform. The cast keeps the low eight bits of each number.
    std::mt19937 generator(20240607);
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(generator()));
    return bytes;
}

class Sniffing : public ::testing::TestWithParam<SniffCase>
{ };

TEST_P(Sniffing, FindsTheFormat)
{
    EXPECT_EQ(sniffPictureFormat(GetParam().bytes()), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Sniffing,
                         ::testing::Values(SniffCase{"PlainText", plainText, PictureFormat::Unknown},
                                           SniffCase{"RandomBytes", randomBytes, PictureFormat::Unknown},
                                           SniffCase{"Empty", nothing, PictureFormat::Unknown},
                                           SniffCase{"TextStartingWithBM", bmwLetter, PictureFormat::Unknown},
                                           SniffCase{"WaveSound", waveSound, PictureFormat::Unknown},
                                           SniffCase{"PngSignatureOneByteShort", pngSignatureOneByteShort,
                                                     PictureFormat::Unknown},
                                           SniffCase{"Gif87Header", gif87Header, PictureFormat::Gif},
                                           SniffCase{"BigEndianTiffHeader", bigEndianTiffHeader, PictureFormat::Tiff}),
                         [](const ::testing::TestParamInfo<SniffCase> &info) { return std::string(info.param.name); });

// Users rename files; a PNG saved as "holiday.jpg" is still a PNG.
TEST(SniffingFromAFile, IgnoresWhatTheFileIsCalled)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QFile file(directory.filePath("holiday.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngFile());
    // Closing flushes the written bytes and allows the same object to be opened again for reading
    // from the start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(sniffPictureFormat(file.readAll()), PictureFormat::Png);
}

// A picture no codec read carries nothing to write it back as: every codec refuses it,
// rather than inventing a variant of its format.
class PictureWithoutVariant : public ::testing::TestWithParam<const PictureCodec *>
{ };

TEST_P(PictureWithoutVariant, IsRefusedByTheEncoder)
{
    Picture picture;
    picture.image = QImage(4, 3, QImage::Format_RGB32);
    picture.image.fill(Qt::darkCyan);
    // Image and format are both filled in, and the rest of kind keeps its defaults, so what the
    // codec lacks is the variant.
    picture.kind.fileFormat = GetParam()->format();
    EXPECT_THROW(GetParam()->encode(picture), EncodeFailure);
}

// The list comes from pictureCodecs itself, so a new codec is tested without a change here. Begin
// and end come from separate calls, which must therefore refer to the same storage. Spaces are
// taken out of the names because GoogleTest does not accept them.
INSTANTIATE_TEST_SUITE_P(EveryCodec, PictureWithoutVariant,
                         ::testing::ValuesIn(pictureCodecs().begin(), pictureCodecs().end()),
                         [](const auto &info) { return info.param->name().remove(QLatin1Char(' ')).toStdString(); });

} // namespace
