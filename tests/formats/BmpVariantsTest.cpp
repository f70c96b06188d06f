// SPDX-License-Identifier: GPL-3.0-or-later
#include "BmpCodec.h"
#include "DecodeOutcome.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PictureFile.h"
#include "PixelCompare.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds bitmaps byte by byte and checks what the BMP codec makes of them: saved through OK, read
// back by Qt, cut short, encoded in pieces, or refused. A BmpFixture describes one file, and
// bmpFile turns it into headers, masks, palette, pixels and profile without using the codec's
// encoder, so the two can be compared. The tests run over tables of such fixtures, while the
// refused files are mostly good ones with a field overwritten or the end cut off. Helpers and
// tables address fields by fixed offsets from the start of the file, so a change to bmpFile's
// layout has to be followed there.
constexpr double Twist = 60;

// The numbers as they stand in the header's compression field. The enum is unscoped, so a value
// goes into the quint32 field of a fixture without a cast.
enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

// ---- Fixtures: bitmaps written byte by byte ----

struct BmpFixture
{
    const char *name;
    quint32 headerSize = 40;
    int bitsPerPixel = 24;
    quint32 compression = Rgb;
    // Written to the file when the header has 52 bytes or more, or when a 40-byte header comes
    // with one of the bit field compressions. A mask of 0 means the channel is absent.
    std::array<quint32, 4> masks{}; // red, green, blue, alpha, for bit fields
    int width = 37;
    int height = 29;
    bool topDown = false;
    int colours = 0; // palette entries; 0 for all the bits can hold
    bool leavesPixelsOut = false; // run-length data that skips pixels and ends rows early
    // Needs headerSize 124: bmpFile patches the profile offset at a fixed place that shorter
    // headers do not have.
    bool profile = false; // a V5 header's embedded ICC profile, after the pixels
    bool linked = false; // the profile a file name instead
    quint8 fourthByte = 0; // of 32-bit pixels without masks
    bool qtReadsIt = true; // Qt 6.4 reads neither 56-byte headers, alpha bit fields nor 16-bit alpha
};

// Google Test finds this operator by the argument's type and prints the fixture's name in failure
// messages instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const BmpFixture &fixture)
{
    return out << fixture.name;
}

void append16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

void append32(QByteArray &bytes, quint32 value)
{
    append16(bytes, quint16(value & 0xFFFF));
    append16(bytes, quint16(value >> 16));
}

// Overwrites four bytes in place, low byte first. Nothing is checked or grown, so the array must
// already reach to at + 4.
void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

quint32 get32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The number of palette entries that bmpFile writes: 16 for four bits with colours 0, 40 for eight
// bits with colours 40. Deeper pixels have none, and the 0 returned for them must not reach
// indexAt, which divides by it.
int paletteSize(const BmpFixture &fixture)
{
    if (fixture.bitsPerPixel > 8)
        return 0;
    return fixture.colours ? fixture.colours : 1 << fixture.bitsPerPixel;
}

// Every pixel differs from its neighbours in index or in colour, in all its channels.
int indexAt(const BmpFixture &fixture, int x, int y)
{
    // The factors 7 and 13 are odd, so even with two colours a step across or down changes the
    // index: one bit gives a chequerboard.
    return (x * 7 + y * 13) % paletteSize(fixture);
}

// The level of one channel at a pixel, reduced to what its bits can hold. Channel 0 is 3x + 5y and
// channel 1 is 5x + 6y + xy, so the channels run differently and a mix-up between them shows.
quint32 level(int x, int y, int channel, int bits)
{
    return quint32(x * (channel * 2 + 3) + y * (channel + 5) + x * y * channel) % (1u << bits);
}

quint32 channelBits(quint32 mask)
{
    return quint32(std::popcount(mask));
}

// The pixel value of a 16- or 32-bit pixel, channel by channel through the masks.
quint32 pixelValue(const std::array<quint32, 4> &masks, int x, int y)
{
    // Each level is shifted to the lowest bit of its mask. With the 565 masks, x = 1 and y = 0
    // give red 3, green 5 and blue 7, thus 0x1800 | 0x00A0 | 0x0007 = 0x18A7. This fits the mask
    // as long as its bits are contiguous. An absent channel has to be skipped, since
    // countr_zero(0) is 32 and a shift by that much is undefined.
    quint32 value = 0;
    for (int channel = 0; channel < 4; ++channel)
        if (masks[size_t(channel)])
            value |= level(x, y, channel, int(channelBits(masks[size_t(channel)])))
                << std::countr_zero(masks[size_t(channel)]);
    return value;
}

// The masks that pixels are built with, including the implied ones of files that carry none: five
// bits a channel for 16-bit pixels, eight for 24 and 32. The masks field of a fixture has no
// effect on its pixels under other compressions.
std::array<quint32, 4> effectiveMasks(const BmpFixture &fixture)
{
    if (fixture.compression == BitFields || fixture.compression == AlphaBitFields)
        return fixture.masks;
    if (fixture.bitsPerPixel == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, 0};
}

QByteArray uncompressedPixels(const BmpFixture &fixture)
{
    // Rows are padded to a multiple of four bytes: 37 pixels of 24 bits are 888 bits, (888 + 31) /
    // 32 = 28 words, so 112 bytes, of which the last is padding.
    const int stride = (fixture.width * fixture.bitsPerPixel + 31) / 32 * 4;
    QByteArray pixels(qsizetype(stride) * fixture.height, '\0');
    for (int fileRow = 0; fileRow < fixture.height; ++fileRow) {
        // Without topDown the first row in the file is the bottom one: file row 0 of 29 holds y =
        // 28.
        const int y = fixture.topDown ? fileRow : fixture.height - 1 - fileRow;
        uchar *row = reinterpret_cast<uchar *>(pixels.data()) + qsizetype(fileRow) * stride;
        for (int x = 0; x < fixture.width; ++x) {
            if (fixture.bitsPerPixel <= 8) {
                const int bit = x * fixture.bitsPerPixel;
                // The leftmost pixel takes the highest bits of a byte: with four bits, x = 0 is
                // shifted by 4 and x = 1 by 0. The or relies on the buffer having been filled with
                // zeros.
                row[bit / 8] |= uchar(indexAt(fixture, x, y) << (8 - fixture.bitsPerPixel - bit % 8));
            } else {
                // The fourth byte reaches the file for 32-bit pixels alone, because the loop below
                // writes just bitsPerPixel / 8 bytes, low byte first.
                const quint32 value = pixelValue(effectiveMasks(fixture), x, y) | quint32(fixture.fourthByte) << 24;
                for (int byte = 0; byte < fixture.bitsPerPixel / 8; ++byte)
                    row[x * fixture.bitsPerPixel / 8 + byte] = uchar(value >> (8 * byte));
            }
        }
    }
    return pixels;
}

// The plainest run-length data there is: one run of one pixel each, so that the codec's
// own encoder is not what the fixture was made with. When asked, some pixels are
// jumped over, some rows end early and the bitmap ends before its last rows.
QByteArray runLengthPixels(const BmpFixture &fixture)
{
    const bool nibbles = fixture.bitsPerPixel == 4;
    QByteArray data;
    // With 29 rows, 26 are written. In a bottom-up file the missing ones are y = 2, 1 and 0, the
    // top of the picture.
    const int rows = fixture.leavesPixelsOut ? fixture.height - 3 : fixture.height;
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        const int y = fixture.topDown ? fileRow : fixture.height - 1 - fileRow;
        // File rows 1, 5, 9 and so on stop at half the width, 18 of 37 pixels, and leave the rest
        // to the end-of-line code.
        const int end = fixture.leavesPixelsOut && fileRow % 4 == 1 ? fixture.width / 2 : fixture.width;
        for (int x = 0; x < end; ++x) {
            if (fixture.leavesPixelsOut && fileRow % 3 == 0 && x == 5) {
                // The length is given because the bytes contain zeros, at which a plain C string
                // would end. In the escape 00 02 the next two bytes are the steps right and up,
                // here 4 and 0.
                data.append(QByteArray("\x00\x02\x04\x00", 4)); // four pixels to the right
                // Together with the loop's own increment this moves four pixels on, from x = 5 to
                // x = 9.
                x += 3;
                continue;
            }
            const int index = indexAt(fixture, x, y);
            // A run of one pixel. With four bits a run takes its first pixel from the upper half
            // of the byte, so index 5 is written as 01 50.
            data.append(char(1)).append(char(nibbles ? index << 4 : index));
        }
        // End of line. The end-of-bitmap code 00 01 follows once, after the last row written.
        data.append(QByteArray("\x00\x00", 2));
    }
    data.append(QByteArray("\x00\x01", 2));
    return data;
}

const QByteArray Profile = QByteArray("fake ICC profile: only its bytes matter here").leftJustified(64, '.');

// Writes the 14-byte file header, the info header, masks that follow a 40-byte header, palette,
// pixels and profile, in that order. Sizes and offsets that depend on later parts go in as 0 and
// are patched once those parts are there.
QByteArray bmpFile(const BmpFixture &fixture)
{
    // The 12-byte header has 16-bit sides and ends after the depth, so topDown, compression and
    // the stated number of colours have no place in it.
    const bool core = fixture.headerSize == 12;
    QByteArray header;
    append32(header, fixture.headerSize);
    if (core) {
        append16(header, quint16(fixture.width));
        append16(header, quint16(fixture.height));
        append16(header, 1);
        append16(header, quint16(fixture.bitsPerPixel));
    } else {
        append32(header, quint32(fixture.width));
        // A negative height is how the file says that its top row comes first.
        append32(header, quint32(fixture.topDown ? -fixture.height : fixture.height));
        append16(header, 1);
        append16(header, quint16(fixture.bitsPerPixel));
        append32(header, fixture.compression);
        append32(header, 0); // image size, patched below
        append32(header, 3780); // 96 dpi across
        append32(header, 2835); // 72 dpi down
        // Stays 0 for a full palette, although paletteSize then has 1 << bitsPerPixel entries
        // written.
        append32(header, quint32(fixture.colours));
        append32(header, 0);
        // The parts add up to headerSize: 40 bytes, 16 of masks, 4 of colour space, 36 of end
        // points and 12 more make 108, and the four fields after them make 124. A header written
        // shorter or longer than it states would shift the palette and pixels.
        if (fixture.headerSize >= 52)
            for (int channel = 0; channel < (fixture.headerSize >= 56 ? 4 : 3); ++channel)
                append32(header, fixture.masks[size_t(channel)]);
        if (fixture.headerSize >= 108) {
            append32(header,
                     !fixture.profile     ? 0x73524742
                         : fixture.linked ? 0x4C494E4B
                                          : 0x4D424544); // sRGB, LINK, MBED
            for (int i = 0; i < 9; ++i)
                append32(header, quint32(i * 1000 + 7)); // end points
            append32(header, 0x10000);
            append32(header, 0x20000);
            append32(header, 0x30000);
        }
        if (fixture.headerSize >= 124) {
            append32(header, 4); // rendering intent
            append32(header, 0); // profile offset, patched below
            append32(header, fixture.profile ? quint32(Profile.size()) : 0);
            append32(header, 0);
        }
    }
    // Here the masks lie between the header and the palette and are not counted in the header's
    // stated size, but the pixel offset below does include them.
    if (fixture.headerSize == 40 && (fixture.compression == BitFields || fixture.compression == AlphaBitFields))
        for (int channel = 0; channel < (fixture.compression == AlphaBitFields ? 4 : 3); ++channel)
            append32(header, fixture.masks[size_t(channel)]);
    for (int i = 0; i < paletteSize(fixture); ++i) {
        // Blue, green, red. Since 53 is odd, blue differs among all 256 entries, so no two indices
        // share a colour and a wrong index shows in the decoded picture. Entry 0 has blue 17 and
        // nothing else.
        header.append(char((i * 53 + 17) % 256)).append(char((i * 91) % 256)).append(char((i * 37) % 256));
        if (!core)
            header.append('\0');
    }
    const QByteArray pixels = fixture.compression == Rle8 || fixture.compression == Rle4 ? runLengthPixels(fixture)
                                                                                         : uncompressedPixels(fixture);
    QByteArray file("BM");
    append32(file, 0);
    append32(file, 0);
    // Masks and palette are part of header here: the offset is 54 for the plain 24-bit file, 54 +
    // 4 * 256 = 1078 with 256 colours and 118 with 16.
    append32(file, quint32(14 + header.size()));
    file += header + pixels;
    if (fixture.profile) {
        // The profile offset counts from the info header, hence the 14 taken off. It has to be
        // computed before the profile is appended, while the file's size is still the place where
        // the profile will begin.
        put32(file, 14 + 112, quint32(file.size() - 14));
        file += Profile;
    }
    // The whole file's size, so it is patched after the profile has been added.
    put32(file, 2, quint32(file.size()));
    // The image size is at 14 + 20. It stays 0 for uncompressed pixels, and a 12-byte header has
    // no such field: offset 34 would lie in its palette or pixels.
    if (!core && fixture.compression != Rgb)
        put32(file, 34, quint32(pixels.size()));
    return file;
}

// ---- The variants ----

const BmpFixture Variants[] = {
    {.name = "OneBitPalette", .bitsPerPixel = 1},
    {.name = "FourBitPalette", .bitsPerPixel = 4},
    {.name = "EightBitPalette", .bitsPerPixel = 8},
    {.name = "EightBitPaletteOf40Colours", .bitsPerPixel = 8, .colours = 40},
    {.name = "SixteenBit555", .bitsPerPixel = 16},
    {.name = "SixteenBit565", .bitsPerPixel = 16, .compression = BitFields, .masks = {0xF800, 0x07E0, 0x001F, 0}},
    {.name = "SixteenBit4444WithAlpha",
     .headerSize = 56,
     .bitsPerPixel = 16,
     .compression = BitFields,
     .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
     .qtReadsIt = false},
    {.name = "TwentyFourBit"},
    {.name = "ThirtyTwoBitX8", .bitsPerPixel = 32},
    {.name = "ThirtyTwoBitX8FourthByte255", .bitsPerPixel = 32, .fourthByte = 0xFF},
    {.name = "ThirtyTwoBitBitFieldsWithoutAlpha",
     .bitsPerPixel = 32,
     .compression = BitFields,
     .masks = {0xFF0000, 0xFF00, 0xFF, 0}},
    {.name = "ThirtyTwoBitAlphaV5",
     .headerSize = 124,
     .bitsPerPixel = 32,
     .compression = BitFields,
     .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {.name = "ThirtyTwoBitAlphaV4",
     .headerSize = 108,
     .bitsPerPixel = 32,
     .compression = BitFields,
     .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {.name = "ThirtyTwoBitAlphaBitFields",
     .bitsPerPixel = 32,
     .compression = AlphaBitFields,
     .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
     .qtReadsIt = false},
    {.name = "V5WithEmbeddedProfile", .headerSize = 124, .profile = true},
    {.name = "V5WithLinkedProfile", .headerSize = 124, .bitsPerPixel = 8, .profile = true, .linked = true},
    {.name = "V3Header",
     .headerSize = 56,
     .bitsPerPixel = 32,
     .compression = BitFields,
     .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
     .qtReadsIt = false},
    {.name = "Rle8", .bitsPerPixel = 8, .compression = Rle8},
    {.name = "Rle8Of40ColoursWithProfile",
     .headerSize = 124,
     .bitsPerPixel = 8,
     .compression = Rle8,
     .colours = 40,
     .profile = true},
    {.name = "Rle4", .bitsPerPixel = 4, .compression = Rle4},
    {.name = "Rle8LeavingPixelsOut", .bitsPerPixel = 8, .compression = Rle8, .leavesPixelsOut = true},
    {.name = "Rle4LeavingPixelsOut", .bitsPerPixel = 4, .compression = Rle4, .leavesPixelsOut = true},
    {.name = "TopDown", .topDown = true},
    {.name = "TopDownFourBit", .bitsPerPixel = 4, .topDown = true},
    {.name = "CoreHeader", .headerSize = 12, .bitsPerPixel = 4},
    {.name = "CoreHeaderTwentyFourBit", .headerSize = 12},
    {.name = "OddWidth", .bitsPerPixel = 1, .width = 1, .height = 3},
};

bool isRunLength(const BmpFixture &fixture)
{
    return fixture.compression == Rle8 || fixture.compression == Rle4;
}

// The headers, masks and palette: everything before the pixels but the sizes that
// follow the pixels' length.
QByteArray headersWithoutSizes(QByteArray file)
{
    const quint32 pixelOffset = get32(file, 10);
    file = file.left(pixelOffset);
    put32(file, 2, 0);
    // A 12-byte header has no image size. With 24-bit pixels the part kept is 26 bytes long, so
    // writing at 34 would go past its end.
    if (get32(file, 14) >= 40)
        put32(file, 34, 0);
    // The profile lies behind the pixels, so its offset moves when run-length data is encoded to
    // another length.
    if (get32(file, 14) >= 124)
        put32(file, 14 + 112, 0);
    return file;
}

// Cuts out the profile by the offset and size in the header, the offset counting from byte 14.
// Needs a 124-byte header.
QByteArray profileOf(const QByteArray &file)
{
    return file.mid(14 + get32(file, 14 + 112), get32(file, 14 + 116));
}

class BmpVariant : public ::testing::TestWithParam<BmpFixture>
{ };

// A twist of 0 leaves the pixels alone, so what differs afterwards comes from decoding and
// encoding. Hexadecimal text keeps a failed comparison readable.
TEST_P(BmpVariant, OkAtZeroGivesThePictureBack)
{
    const QByteArray original = bmpFile(GetParam());
    const QByteArray saved = savedAfterOk(original, 0);
    EXPECT_TRUE(samePixels(decodedPixels(saved), decodedPixels(original)));
    if (!isRunLength(GetParam())) { // run-length data may be encoded another way
        EXPECT_EQ(saved.toHex(), original.toHex());
    }
}

// Compares against a swirl computed apart from the saved file, then checks that headers, sizes and
// profile still describe a file of the same kind.
TEST_P(BmpVariant, OkSwirlsExactlyAndKeepsTheVariant)
{
    const QByteArray original = bmpFile(GetParam());
    const QByteArray saved = savedAfterOk(original, Twist);

    const QImage before = decodedPixels(original);
    EXPECT_TRUE(samePixels(decodedPixels(saved), literalSwirl(before, Twist)));
    EXPECT_EQ(decodedPixels(saved).hasAlphaChannel(), before.hasAlphaChannel());
    // Header kind, size, depth, compression, resolution, masks, colour space, palette.
    EXPECT_EQ(headersWithoutSizes(saved).toHex(), headersWithoutSizes(original).toHex());
    EXPECT_EQ(get32(saved, 2), quint32(saved.size()));
    if (GetParam().profile) {
        EXPECT_EQ(profileOf(saved), Profile);
    }
    if (isRunLength(GetParam())) {
        // The stated image size must cover the run-length data alone, without the profile that
        // follows it.
        EXPECT_EQ(get32(saved, 34),
                  quint32(saved.size() - get32(saved, 10) - (GetParam().profile ? Profile.size() : 0)));
        // The fixture spends two bytes on each pixel it draws, so the encoder is expected not to
        // need more, even for the swirled picture.
        EXPECT_LE(saved.size(), original.size());
    } else {
        EXPECT_EQ(saved.size(), original.size());
    }
}

// Only the upper bits of each channel: where fewer than eight bits scale to eight, Qt
// repeats the upper bits in the lower ones and Vorlix rounds.
QImage upperBits(const QImage &picture, int bits)
{
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    // For five bits the mask is 0xF8 a channel, as qRgba keeps the low eight bits of 0xFF << 3.
    // Level 3 of 31 becomes 24 when bits are repeated and 25 when rounded, and both give 24 under
    // the mask. Alpha is compared in full.
    const QRgb mask = qRgba(0xFF << (8 - bits), 0xFF << (8 - bits), 0xFF << (8 - bits), 0xFF);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, result.pixel(x, y) & mask);
    return result;
}

// Qt's own reader, which shares nothing with the codec, sees the swirl too (it cannot
// tell pixels left out of run-length data from those of the first colour).
class BmpVariantReadByQt : public ::testing::TestWithParam<BmpFixture>
{ };

TEST_P(BmpVariantReadByQt, SeesTheSwirl)
{
    const QByteArray original = bmpFile(GetParam());
    const QImage expected = literalSwirl(decodedPixels(original), Twist);
    const QImage qtRead = QImage::fromData(savedAfterOk(original, Twist), "BMP");
    ASSERT_FALSE(qtRead.isNull());
    // Five also for the 565 variant, whose green has six bits: its lowest bit is left out of the
    // comparison.
    const int bits = GetParam().bitsPerPixel == 16 ? 5 : 8;
    EXPECT_TRUE(samePixels(upperBits(qtRead, bits), upperBits(expected, bits)));
}

TEST_P(BmpVariant, CutShortIsDamaged)
{
    const QByteArray whole = bmpFile(GetParam());
    // Three cuts: no pixels at all, half the file, and one byte missing. The last one falls in the
    // profile where there is one, and otherwise in the final row or the end-of-bitmap code.
    for (const qsizetype length : {qsizetype(get32(whole, 10)), whole.size() / 2, whole.size() - 1})
        EXPECT_EQ(decodeOutcome(BmpCodec(), whole.left(length)), refusedAs(DecodeProblem::Damaged))
            << "cut to " << length;
}

// The fixture's name becomes part of the test's name, so names in the table must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, BmpVariant, ::testing::ValuesIn(Variants),
                         [](const auto &info) { return std::string(info.param.name); });

std::vector<BmpFixture> variantsQtReads()
{
    std::vector<BmpFixture> variants;
    // Leaves out variants that Qt cannot open and those with skipped pixels, which it would show
    // as the first colour instead of transparent.
    std::copy_if(std::begin(Variants), std::end(Variants), std::back_inserter(variants),
                 [](const BmpFixture &fixture) { return fixture.qtReadsIt && !fixture.leavesPixelsOut; });
    return variants;
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpVariantReadByQt, ::testing::ValuesIn(variantsQtReads()),
                         [](const auto &info) { return std::string(info.param.name); });

// What an encoder hands over, piece by piece.
class PiecesSink : public ByteSink
{
public:
    std::vector<QByteArray> pieces;
    // Copies the bytes, so that the pieces stay intact if the encoder reuses its buffer after the
    // call.
    void append(const char *data, qsizetype size) override { pieces.emplace_back(data, size); }
};

// Has fixtures of its own, of about 3 to 4.3 million bytes each, because the small ones would fit
// in a single piece of the permitted size.
class BmpPiecesOfRows : public ::testing::TestWithParam<BmpFixture>
{ };

// The rows reach the file as they are encoded, never the whole file at once, and in
// the pieces' order they are the file byte for byte.
TEST_P(BmpPiecesOfRows, ReachTheFileAsTheyAreEncoded)
{
    // Decoded and encoded without a swirl in between, so the original is exactly what has to come
    // out.
    const QByteArray original = bmpFile(GetParam());
    PiecesSink sink;
    BmpCodec().encode(decodePicture(original, QStringLiteral("fixture")), sink);
    ASSERT_GT(sink.pieces.size(), 3u);
    QByteArray joined;
    for (const QByteArray &piece : sink.pieces) {
        EXPECT_LE(piece.size(), (1 << 20) + 64 * 1024) << "no piece holds much more than a megabyte of rows";
        joined += piece;
    }
    EXPECT_EQ(joined.size(), original.size());
    // Compared as a truth value, since EXPECT_EQ would print megabytes of data on a failure.
    EXPECT_TRUE(joined == original) << "the pieces joined differ from the file written byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BmpPiecesOfRows,
    ::testing::Values(BmpFixture{.name = "TwentyFourBit", .width = 1501, .height = 700},
                      BmpFixture{.name = "ThirtyTwoBitBitFields",
                                 .bitsPerPixel = 32,
                                 .compression = BitFields,
                                 .masks = {0xFF0000, 0xFF00, 0xFF, 0},
                                 .width = 1200,
                                 .height = 900},
                      BmpFixture{
                          .name = "FourBitTopDown", .bitsPerPixel = 4, .width = 3001, .height = 2000, .topDown = true}),
    [](const auto &info) { return std::string(info.param.name); });

// Levels of fewer than eight bits scale to the full range and back without loss.
TEST(BmpPixels, FiveBitLevelsSpanTheFullRange)
{
    const QImage picture = decodedPixels(bmpFile({.name = "", .bitsPerPixel = 16, .width = 32, .height = 1}));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
    // Red at x is level 3x + 5y of 31: x = 10 gives 30, and 30 of 31 is 247 of 255.
    EXPECT_EQ(qRed(picture.pixel(10, 0)), 247);
}

TEST(BmpPixels, LeftOutByRunLengthDataAreTransparentInTheFirstColour)
{
    const BmpFixture fixture{.name = "", .bitsPerPixel = 8, .compression = Rle8, .leavesPixelsOut = true};
    const QImage picture = decodedPixels(bmpFile(fixture));
    ASSERT_TRUE(picture.hasAlphaChannel());
    // Palette entry 0 has blue 17, red and green 0. The pixel keeps that colour under an alpha of
    // 0.
    EXPECT_EQ(picture.pixel(5, fixture.height - 1), qRgba(0, 0, 17, 0)); // jumped over in the first file row
    EXPECT_EQ(picture.pixel(0, 0), qRgba(0, 0, 17, 0)); // a row after the end of the bitmap
    // The last pixel before the jump was drawn, so it is opaque.
    EXPECT_EQ(qAlpha(picture.pixel(4, fixture.height - 1)), 255);
}

// ---- Files refused ----

QByteArray plainBmp()
{
    // The default fixture: 54 bytes of headers, then 29 rows of 112 bytes, 3302 bytes in all. The
    // table below edits it at 10 for the pixel offset, 18 for the width, 22 for the height and 30
    // for the compression.
    return bmpFile({.name = ""});
}

QByteArray rle8Bmp()
{
    return bmpFile({.name = "", .bitsPerPixel = 8, .compression = Rle8});
}

// Takes the file by value, so calls can be nested to change several fields and the argument's
// source stays as it was.
QByteArray edited(QByteArray file, qsizetype at, quint32 value)
{
    put32(file, at, value);
    return file;
}

QByteArray withBitsPerPixel(QByteArray file, quint16 bits)
{
    // The type quint16 makes this write two bytes. A wider value would run into the compression
    // field at 30.
    qToLittleEndian(bits, file.data() + 28);
    return file;
}

// The pixels are a whole other file, so only its stated size tells where it ends.
QByteArray carrying(quint32 compression)
{
    // Keeps the 54 header bytes, states 100 bytes of image and appends as many, which makes the
    // file size 154. The depth becomes 0, as the carried file has its own.
    QByteArray file = edited(edited(plainBmp().left(54), 30, compression), 34, 100);
    return withBitsPerPixel(edited(file + QByteArray(100, 'x'), 2, 154), 0);
}

// Run-length data starts at 1078 in the 256-colour file. The value 0x00AB0300 is stored as 00 03
// AB 00, a literal of three pixels with two present. 0x01000400 is stored as 00 04 00 01: with the
// two bytes after it, that is a complete literal of four pixels, whose 00 01 must not be taken for
// the end of the bitmap.
const RefusedFile Refused[] = {
    {"Empty", [] { return QByteArray(); }, DecodeProblem::Damaged},
    {"CutToItsFileHeader", [] { return plainBmp().left(14); }, DecodeProblem::Damaged},
    {"CutInItsInfoHeader", [] { return plainBmp().left(30); }, DecodeProblem::Damaged},
    {"HeadersOnly", [] { return plainBmp().left(54); }, DecodeProblem::Damaged},
    {"CutInHalf", [] { return plainBmp().left(plainBmp().size() / 2); }, DecodeProblem::Damaged},
    {"WithoutItsLastByte", [] { return plainBmp().chopped(1); }, DecodeProblem::Damaged},
    {"PaletteCut", [] { return bmpFile({.name = "", .bitsPerPixel = 8}).left(54 + 100); }, DecodeProblem::Damaged},
    {"Rle8CutBeforeEndOfBitmap", [] { return rle8Bmp().chopped(2); }, DecodeProblem::Damaged},
    {"Rle8CutInALiteral", [] { return edited(rle8Bmp(), 1078, 0x00AB0300).left(1078 + 4); }, DecodeProblem::Damaged},
    {"Rle8CutAfterRunLookingLikeEndOfBitmap", [] { return edited(rle8Bmp(), 1078, 0x01000400).left(1078 + 6); },
     DecodeProblem::Damaged},
    {"Rle4CutInAJump",
     [] {
         // The pixels start at 118. The first file row has five runs of two bytes before its jump
         // at x = 5, and three of the jump's four bytes are kept.
         return bmpFile({.name = "", .bitsPerPixel = 4, .compression = Rle4, .leavesPixelsOut = true})
             .left(118 + 10 + 3);
     },
     DecodeProblem::Damaged},
    {"Claims100000x100000", [] { return edited(edited(plainBmp(), 18, 100000), 22, 100000); }, DecodeProblem::TooLarge},
    {"ClaimsTheLargestSides", [] { return edited(edited(plainBmp(), 18, 0x7FFFFFFF), 22, 0x80000000); },
     DecodeProblem::TooLarge},
    {"NoWidth", [] { return edited(plainBmp(), 18, 0); }, DecodeProblem::Damaged},
    {"NegativeWidth", [] { return edited(plainBmp(), 18, quint32(-5)); }, DecodeProblem::Damaged},
    {"NoHeight", [] { return edited(plainBmp(), 22, 0); }, DecodeProblem::Damaged},
    {"PixelOffsetBeyondTheEnd", [] { return edited(plainBmp(), 10, 0xFFFFFFFF); }, DecodeProblem::Damaged},
    {"PixelOffsetInsideTheHeader", [] { return edited(plainBmp(), 10, 20); }, DecodeProblem::Damaged},
    {"CarryingPng", [] { return carrying(Png); }, DecodeProblem::UnsupportedVariant},
    {"CarryingJpeg", [] { return carrying(Jpeg); }, DecodeProblem::UnsupportedVariant},
    {"UnknownCompression", [] { return edited(plainBmp(), 30, 0x4000); }, DecodeProblem::Damaged},
    {"TwoBitsAPixel", [] { return withBitsPerPixel(plainBmp(), 2); }, DecodeProblem::UnsupportedVariant},
    {"Rle8OfFourBits", [] { return withBitsPerPixel(rle8Bmp(), 4); }, DecodeProblem::Damaged},
    {"MaskWithAGap",
     [] {
         // The masks share no bit, so the gap in red between 0xF000 and 0x000F is the sole reason
         // to refuse.
         return bmpFile(
             {.name = "", .bitsPerPixel = 16, .compression = BitFields, .masks = {0xF00F, 0x07E0, 0x0010, 0}});
     },
     DecodeProblem::UnsupportedVariant},
    {"MasksOverlapping",
     [] {
         // Red and green both claim bit 0x0800, though each mask is contiguous in itself.
         return bmpFile(
             {.name = "", .bitsPerPixel = 16, .compression = BitFields, .masks = {0xF800, 0x0FE0, 0x001F, 0}});
     },
     DecodeProblem::UnsupportedVariant},
    {"MaskBeyondSixteenBits",
     [] {
         // Red reaches up to bit 19, which a 16-bit pixel does not have. Unlike the two cases
         // above, this counts as damage and not as an unsupported variant.
         return bmpFile(
             {.name = "", .bitsPerPixel = 16, .compression = BitFields, .masks = {0xF8000, 0x07E0, 0x001F, 0}});
     },
     DecodeProblem::Damaged},
};

class RefusedBmpFile : public ::testing::TestWithParam<RefusedFile>
{ };

// Checks the reason as well as the refusal: a file refused for another problem than the table
// gives fails the test.
TEST_P(RefusedBmpFile, IsRefusedForWhatItIs)
{
    EXPECT_EQ(decodeOutcome(BmpCodec(), GetParam().bytes()), refusedAs(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedBmpFile, ::testing::ValuesIn(Refused),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
