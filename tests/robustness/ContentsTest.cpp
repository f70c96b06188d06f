// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlFiles.h"
#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QtEndian>

#include <chrono>
#include <iostream>
#include <random>

using namespace std::chrono_literals;

namespace {

constexpr int EndValue = 100; // the twist the End key chooses

// The other builders here cut or patch what this returns, or a row uses it whole. The format name
// picks the encoder, and the picture is the same for equal arguments.
QByteArray distinctAs(int width, int height, const char *format, bool withAlpha = false)
{
    return encodedAs(distinctPicture(width, height, withAlpha), format);
}

QByteArray png()
{
    return distinctAs(61, 47, "png");
}
// JPEG loses detail, but just the cut, refused rows use these bytes, so no exact comparison of
// pixels depends on them.
QByteArray jpeg()
{
    return distinctAs(61, 47, "jpeg");
}
QByteArray bmp()
{
    return distinctAs(61, 47, "bmp");
}
QByteArray gif()
{
    return gifOf({palettePicture(61, 47, 100, false)});
}

QByteArray jxl()
{
    return jxlFile(distinctPicture(61, 47), {});
}

// The length is rounded down: half of 101 bytes is 50. The start of the file stays intact, so its
// format can still be recognised.
QByteArray firstPart(const QByteArray &bytes, double share)
{
    return bytes.left(qsizetype(bytes.size() * share));
}

// The fixed seed gives the same 4096 bytes on each run, as the standard defines the sequence of
// mt19937; a failure can therefore be repeated.
QByteArray randomBytes()
{
    std::mt19937 generator(20240611);
    // Left uninitialised because the loop below writes every byte.
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator());
    return bytes;
}

// The first chunk after the header, the pixel data, claims nearly 2 GiB, the most a
// PNG chunk may hold.
QByteArray pngClaimingGigabytes()
{
    QByteArray bytes = png();
    // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13, checksum 4.
    // The next chunk's length field therefore starts at offset 33.
    constexpr qsizetype firstDataChunk = 8 + 25;
    // PNG stores lengths big-endian. The chunk's checksum covers its type and data but not its
    // length, so it needs no update. The file itself stays as small as before.
    qToBigEndian<quint32>(0x7FFFFFF0u, bytes.data() + firstDataChunk);
    return bytes;
}

// Only the header lies: the pixel data is still that of the 61 x 47 picture. A reader that trusted
// the header would have to make room for 10,000,000,000 pixels in the 100000 x 100000 row.
QByteArray bmpClaiming(qint32 width, qint32 height)
{
    QByteArray bytes = bmp();
    // The file header is 14 bytes and the info header opens with its own 4-byte size, so the width
    // lies at 18 and the height at 22, both little-endian.
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    return bytes;
}

// Every channel uses its low byte too, so that what the saved file keeps shows.
QImage sixteenBitPicture()
{
    QImage picture(61, 47, QImage::Format_RGBX64);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgba64 *>(picture.scanLine(y));
        // No channel wraps round at this size: at the last pixel, x 60 and y 46, they reach 62182,
        // 64534 and 61173, all under 65536. Pixel (1, 0) has red 1031, which is high byte 4 and
        // low byte 7. Alpha is full because the format demands opaque pixels.
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgba64(quint16(x * 1031 + y * 7), quint16(y * 1399 + x * 3), quint16((x + y) * 577 + 11), 0xFFFF);
    }
    return picture;
}

// From a PNG's header chunk.
int pngBitDepth(const QByteArray &png)
{
    // Signature 8, chunk length and type 8, width and height 8: the depth is byte 24 and the
    // colour type follows it. The cast keeps a byte above 127 from turning negative where char is
    // signed, so -1 can only mean that the file is too short.
    return png.size() > 24 ? uchar(png[24]) : -1;
}
int pngColourType(const QByteArray &png)
{
    return png.size() > 25 ? uchar(png[25]) : -1;
}

bool isPng(const QByteArray &bytes)
{
    // The signature holds no zero byte, so the literal is compared over its full 8 bytes. It
    // includes both kinds of line ending.
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

// One row of either table below. The contents are a function, not bytes, so a picture is built
// when its own test runs. The file name is chosen apart from the contents, which lets a row give a
// PNG a .jpg name.
struct ContentRow
{
    const char *name;
    const char *fileName;
    QByteArray (*contents)();
    // Empty when OK is to succeed; else the words the reading failure must give.
    QStringList refusal;
    // For a row that succeeds: what the saved file must be besides the swirl itself;
    // empty when it is the same kind of picture.
    ::testing::AssertionResult (*savedKind)(const QByteArray &saved) = nullptr;
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the struct's raw bytes.
void PrintTo(const ContentRow &row, std::ostream *out)
{
    *out << row.name;
}

// Expected once the start of the file gives its format away, even if just the 8 signature bytes
// are there. Contents that match no format get the other list.
const QStringList Damaged{QStringLiteral("the file is damaged or cut short")};
const QStringList NotAPicture{QStringLiteral("it is not a picture in a format Vorlix reads")};

::testing::AssertionResult keptPng(const QByteArray &saved)
{
    // Looks at the signature alone; the test has already compared the pixels by the time this
    // runs.
    return isPng(saved) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not written as PNG";
}

::testing::AssertionResult keptAlpha(const QByteArray &saved)
{
    return keptPng(saved) && QImage::fromData(saved).hasAlphaChannel()
        ? ::testing::AssertionSuccess()
        : ::testing::AssertionFailure() << "the transparency was dropped";
}

::testing::AssertionResult keptPalette(const QByteArray &saved)
{
    // Colour type 3 is PNG's palette type. The decoded format is checked too, so the file must
    // also load as 8-bit indices. A file too short to have a colour type shows as -1 in the
    // message.
    return pngColourType(saved) == 3 && QImage::fromData(saved).format() == QImage::Format_Indexed8
        ? ::testing::AssertionSuccess()
        : ::testing::AssertionFailure() << "no longer a palette picture (PNG colour type " << pngColourType(saved)
                                        << ")";
}

// What a 16-bit picture keeps: the swirl works on 8 bits a channel, so the saved file
// holds 8 bits' worth whatever its depth field says; the depth is reported.
::testing::AssertionResult sixteenBitsReported(const QByteArray &saved)
{
    ::testing::Test::RecordProperty("saved_png_bit_depth", pngBitDepth(saved));
    std::cout << "[ robustness ] a 16-bit PNG is saved with bit depth " << pngBitDepth(saved) << '\n';
    // Depths 8 and 16 both pass; what can fail the row here is a file that is not PNG.
    return keptPng(saved);
}

// Both tables below run through this one fixture and its single test. A row's refusal list picks
// the branch: empty means press OK and compare the saved file with the swirl, anything else means
// dismiss the error report and compare the file with its original bytes.
class Contents : public OnDisplay<::testing::TestWithParam<ContentRow>>
{ };

// Whatever the file holds, the program swirls a whole picture or says why it cannot
// read it, and never changes a file it refused.
TEST_P(Contents, SwirlsAWholePictureOrSaysWhyNot)
{
    const ContentRow &row = GetParam();
    // A fixed point in time, not a span for each step: starting, pressing keys and exiting share
    // these 30 seconds.
    const QDeadlineTimer deadline(30s);
    // Declared before the filter and so destroyed after it: the folder outlasts the object that
    // runs the program in it.
    const PictureFolder folder(row.fileName, row.contents());
    ASSERT_TRUE(folder.ready());
    RunningFilter filter({folder.path()}, folder.folder());

    if (row.refusal.isEmpty()) {
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        // The file is read only after the exit, when the program can no longer be writing it.
        const FilterExit exit = filter.waitForExit(deadline);
        const QByteArray saved = folder.bytes();
        // The expected picture is made from the original bytes, decoded here, with the twist that
        // End chooses. This and the checks below are EXPECTs, so a wrong picture does not hide the
        // exit status and the error text that may explain it.
        EXPECT_TRUE(replacedBySwirl(saved, literalSwirl(QImage::fromData(folder.originalBytes()), EndValue),
                                    folder.originalBytes()));
        EXPECT_TRUE(exit.exitedNormally) << "the program crashed";
        EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
        EXPECT_EQ(exit.standardError.toStdString(), "") << "standard error holds nothing on success";
        // Null in a row that asks nothing beyond the swirl.
        if (row.savedKind != nullptr) {
            EXPECT_TRUE(row.savedKind(saved));
        }
    } else {
        const FilterExit exit = dismissReport(filter, deadline);
        EXPECT_TRUE(
            reportedFailure(exit, QStringLiteral("vorlix: cannot read '%1': ").arg(folder.path()), row.refusal));
        EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
    }
}

// The cuts fall on format boundaries: 33 bytes are PNG's signature and header chunk, the last 12
// its empty end chunk, 13 bytes GIF's signature and screen descriptor, the last byte its trailer,
// and the last 2 bytes JPEG's end marker. At 30 bytes a BMP has 16 of its 40 info header bytes.
// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Refused, Contents,
    ::testing::Values(
        ContentRow{"EmptyFile", "picture.png", [] { return QByteArray(); }, {QStringLiteral("the file is empty")}},
        ContentRow{"Text", "picture.png", [] { return QByteArray("Dear diary,\nnot a picture today.\n"); },
                   NotAPicture},
        ContentRow{"RandomBytes", "picture.png", randomBytes, NotAPicture},
        ContentRow{"PngSignatureOnly", "picture.png", [] { return png().left(8); }, Damaged},
        ContentRow{"PngHeaderOnly", "picture.png", [] { return png().left(33); }, Damaged},
        ContentRow{"PngHalf", "picture.png", [] { return firstPart(png(), 0.5); }, Damaged},
        ContentRow{"PngWithoutEndChunk", "picture.png", [] { return png().chopped(12); }, Damaged},
        ContentRow{"PngLastByteMissing", "picture.png", [] { return png().chopped(1); }, Damaged},
        ContentRow{"PngChunkClaimsGigabytes", "picture.png", pngClaimingGigabytes, Damaged},
        ContentRow{"JpegHeadersCut", "picture.jpg", [] { return jpeg().left(20); }, Damaged},
        ContentRow{"JpegHalf", "picture.jpg", [] { return firstPart(jpeg(), 0.5); }, Damaged},
        ContentRow{"JpegWithoutEndMarker", "picture.jpg", [] { return jpeg().chopped(2); }, Damaged},
        ContentRow{"BmpInfoHeaderCut", "picture.bmp", [] { return bmp().left(30); }, Damaged},
        ContentRow{"BmpHalf", "picture.bmp", [] { return firstPart(bmp(), 0.5); }, Damaged},
        ContentRow{"BmpLastByteMissing", "picture.bmp", [] { return bmp().chopped(1); }, Damaged},
        ContentRow{"BmpClaims100000x100000",
                   "picture.bmp",
                   [] { return bmpClaiming(100000, 100000); },
                   {QStringLiteral("too large"), QStringLiteral("100000 x 100000")}},
        ContentRow{"GifHeaderOnly", "picture.gif", [] { return gif().left(13); }, Damaged},
        ContentRow{"GifHalf", "picture.gif", [] { return firstPart(gif(), 0.5); }, Damaged},
        ContentRow{"GifWithoutTrailer", "picture.gif", [] { return gif().chopped(1); }, Damaged},
        // libjxl names the fault on standard error itself; the report stays one line.
        ContentRow{"JxlHalf", "picture.jxl", [] { return firstPart(jxl(), 0.5); }, Damaged}),
    [](const ::testing::TestParamInfo<ContentRow> &info) { return std::string(info.param.name); });

// The empty braces are the refusal list and select the success branch; the last member is the
// extra check on the saved file. One pixel and the one-pixel-wide strips are the extreme shapes,
// where a ring has no full square to run round.
INSTANTIATE_TEST_SUITE_P(
    Swirled, Contents,
    ::testing::Values(ContentRow{"OnePixel", "picture.png", [] { return distinctAs(1, 1, "png"); }, {}, keptPng},
                      ContentRow{"Strip1x2000", "picture.png", [] { return distinctAs(1, 2000, "png"); }, {}, keptPng},
                      ContentRow{"Strip2000x1", "picture.png", [] { return distinctAs(2000, 1, "png"); }, {}, keptPng},
                      // Read by what it holds, and written back as what it is.
                      ContentRow{"PngNamedJpg", "picture.jpg", png, {}, keptPng},
                      ContentRow{"PngSixteenBit",
                                 "picture.png",
                                 [] { return encodedAs(sixteenBitPicture(), "png"); },
                                 {},
                                 sixteenBitsReported},
                      ContentRow{
                          "PngWithAlpha", "picture.png", [] { return distinctAs(61, 47, "png", true); }, {}, keptAlpha},
                      ContentRow{"PngWithPalette",
                                 "picture.png",
                                 [] { return encodedAs(palettePicture(61, 47, 100, false), "png"); },
                                 {},
                                 keptPalette}),
    [](const ::testing::TestParamInfo<ContentRow> &info) { return std::string(info.param.name); });

} // namespace
