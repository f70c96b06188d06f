// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeOutcome.h"
#include "GifCodec.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PixelCompare.h"

#include <gif_lib.h>

#include <QRect>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The save under test and the expected swirl must both use this one value.
constexpr double Twist = 60;

// ---- Fixtures written with giflib ----

struct GifFixture
{
    const char *name;
    // When false, gifFile writes no graphic control extension, so the transparent index has no
    // effect.
    bool gif89 = true;
    QSize screen{37, 29};
    QRect frame{0, 0, 37, 29};
    int globalColours = 64; // 0 for none
    int localColours = 0; // 0 for none
    int background = 0;
    int aspect = 0;
    bool interlaced = false;
    int transparent = NO_TRANSPARENT_COLOR;
    bool comments = false;
    bool duplicateEntries = false;
    // Anything above one makes an animation; each frame's pattern is shifted by one index from the
    // last.
    int frames = 1;
};

std::ostream &operator<<(std::ostream &out, const GifFixture &fixture)
{
    return out << fixture.name;
}

// giflib's write callback. UserData is the byte array given to EGifOpen, and returning the full
// count reports success.
int writeToBytes(GifFileType *gif, const GifByteType *from, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(from), count);
    return count;
}

// Distinct colours, or with the last entry repeating the second when asked: a pixel of
// that colour may then come back with either index, but with that colour.
std::unique_ptr<ColorMapObject, void (*)(ColorMapObject *)> colourTable(int count, int shift, bool duplicates)
{
    // The count must be a power of two, because GifMakeMapObject returns null for others. Since 37
    // is odd, i * 37 modulo 256 differs for every i below 256, so red alone keeps the entries
    // distinct.
    std::vector<GifColorType> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        colours[size_t(i)]
            = {GifByteType((i * 37 + shift) % 256), GifByteType((i * 91) % 256), GifByteType((i * 53 + 17) % 256)};
    // With 64 colours, entry 63 becomes a copy of entry 1.
    if (duplicates)
        colours.back() = colours[1];
    return {GifMakeMapObject(count, colours.data()), GifFreeMapObject};
}

// Each element becomes one sub-block, whose length is stored in a single byte, so it can hold at
// most 255 bytes. The trailer ends the chain.
void putExtension(GifFileType *gif, int label, const std::vector<QByteArray> &subBlocks)
{
    EGifPutExtensionLeader(gif, label);
    for (const QByteArray &subBlock : subBlocks)
        EGifPutExtensionBlock(gif, int(subBlock.size()), subBlock.constData());
    EGifPutExtensionTrailer(gif);
}

QByteArray gifFile(const GifFixture &fixture)
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, writeToBytes, &error);
    // The version and aspect byte must be set before EGifPutScreenDesc, which writes both out.
    EGifSetGifVersion(gif, fixture.gif89);
    gif->AspectByte = GifByteType(fixture.aspect);
    // Zero means no table, but a two-entry one is still built to give giflib a valid count; null
    // is then passed in its place. The local table is handled the same way.
    const auto global = colourTable(fixture.globalColours ? fixture.globalColours : 2, 0, fixture.duplicateEntries);
    EGifPutScreenDesc(gif, fixture.screen.width(), fixture.screen.height(), 8, fixture.background,
                      fixture.globalColours ? global.get() : nullptr);
    if (fixture.comments) {
        putExtension(gif, COMMENT_EXT_FUNC_CODE, {"made for Vorlix's tests", "in two sub-blocks"});
        putExtension(gif, APPLICATION_EXT_FUNC_CODE,
                     {"VORLIXT\x01"
                      "1.0",
                      QByteArray("\x00\x01\x02", 3)});
    }
    const auto local = colourTable(fixture.localColours ? fixture.localColours : 2, 101, fixture.duplicateEntries);
    // A local table overrides the global one, so the pixel indices are kept within the table that
    // applies.
    const int colours = fixture.localColours ? fixture.localColours : fixture.globalColours;
    for (int frame = 0; frame < fixture.frames; ++frame) {
        // The graphic control extension belongs to GIF89a, and it must come directly before the
        // image it applies to.
        if (fixture.gif89) {
            const GraphicsControlBlock control{DISPOSE_BACKGROUND, true, 7, fixture.transparent};
            GifByteType block[4];
            EGifGCBToExtension(&control, block);
            putExtension(gif, GRAPHICS_EXT_FUNC_CODE, {QByteArray(reinterpret_cast<const char *>(block), 4)});
        }
        const QRect &rect = fixture.frame;
        EGifPutImageDesc(gif, rect.x(), rect.y(), rect.width(), rect.height(), fixture.interlaced,
                         fixture.localColours ? local.get() : nullptr);
        std::vector<GifPixelType> line(size_t(rect.width()));
        // EGifPutLine stores rows in the order they arrive, so the interlaced order is produced
        // here. For 29 rows the passes are 0, 8, 16, 24, then 4, 12, 20, 28, then every fourth row
        // from 2, then the odd rows.
        const int passStart[] = {0, 4, 2, 1}, passStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < (fixture.interlaced ? 4 : 1); ++pass)
            for (int y = fixture.interlaced ? passStart[pass] : 0; y < rect.height();
                 y += fixture.interlaced ? passStep[pass] : 1) {
                for (int x = 0; x < rect.width(); ++x)
                    line[size_t(x)] = GifPixelType((x * 7 + y * 13 + frame) % colours);
                EGifPutLine(gif, line.data(), rect.width());
            }
    }
    if (fixture.comments)
        putExtension(gif, COMMENT_EXT_FUNC_CODE, {"after the picture"});
    // Closing writes the trailer byte and frees the giflib object, so the bytes are complete only
    // after this call.
    EGifCloseFile(gif, &error);
    return bytes;
}

// ---- The file read back with giflib's own whole-file reader ----

struct Extension
{
    int function;
    QByteArray bytes;
    // Lets whole vectors of extensions be compared with one EXPECT_EQ.
    bool operator==(const Extension &) const = default;
};

struct GifContents
{
    QByteArray signatureAndScreen;
    QByteArray globalColours;
    QRect frame;
    bool interlaced = false;
    QByteArray localColours;
    // Extensions ahead of the first picture, and those between the last picture and the trailer;
    // giflib keeps the two groups in different places.
    std::vector<Extension> before, after;
    int pictures = 0;
};

QByteArray colourBytes(const ColorMapObject *map)
{
    // A giflib colour is three single bytes, so the entries can be copied as one run. A missing
    // table gives an empty array, which differs from any real table.
    return map ? QByteArray(reinterpret_cast<const char *>(map->Colors), map->ColorCount * 3) : QByteArray();
}

std::vector<Extension> extensions(const ExtensionBlock *blocks, int count)
{
    std::vector<Extension> result;
    // giflib stores later sub-blocks as separate blocks with a continuation code, so comparing the
    // result also checks where the sub-blocks were split.
    for (int i = 0; i < count; ++i)
        result.push_back(
            {blocks[i].Function, QByteArray(reinterpret_cast<const char *>(blocks[i].Bytes), blocks[i].ByteCount)});
    return result;
}

struct ByteReader
{
    // Only a reference, so the file's bytes must outlive the reader.
    const QByteArray &bytes;
    qsizetype at = 0;
};

int readFromBytes(GifFileType *gif, GifByteType *to, int count)
{
    auto *reader = static_cast<ByteReader *>(gif->UserData);
    // Near the end fewer bytes are copied than asked for, and giflib takes the short count as a
    // failed read.
    const int copied = int(std::min<qsizetype>(count, reader->bytes.size() - reader->at));
    std::memcpy(to, reader->bytes.constData() + reader->at, size_t(copied));
    reader->at += copied;
    return copied;
}

GifContents contentsOf(const QByteArray &bytes)
{
    ByteReader reader{bytes};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, readFromBytes, &error);
    GifContents contents;
    // Records a failure without stopping the test; the caller gets empty contents with no
    // pictures.
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read the file";
        DGifCloseFile(gif, &error);
        return contents;
    }
    // Six bytes of signature and version, then seven of screen descriptor. Everything is copied
    // out before DGifCloseFile frees giflib's own data.
    contents.signatureAndScreen = bytes.left(13);
    contents.globalColours = colourBytes(gif->SColorMap);
    contents.pictures = gif->ImageCount;
    const SavedImage &image = gif->SavedImages[0];
    contents.frame = QRect(image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width, image.ImageDesc.Height);
    contents.interlaced = image.ImageDesc.Interlace;
    contents.localColours = colourBytes(image.ImageDesc.ColorMap);
    contents.before = extensions(image.ExtensionBlocks, image.ExtensionBlockCount);
    contents.after = extensions(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    DGifCloseFile(gif, &error);
    return contents;
}

// ---- The variants ----

const GifFixture Variants[] = {
    {.name = "Gif87a", .gif89 = false},
    {.name = "Gif89aWithTransparency", .transparent = 5},
    {.name = "TwoColours", .globalColours = 2},
    {.name = "LocalColourTable", .globalColours = 4, .localColours = 128},
    {.name = "Interlaced", .interlaced = true},
    {.name = "InterlacedLocalTableWithTransparency",
     .globalColours = 0,
     .localColours = 256,
     .interlaced = true,
     .transparent = 200},
    {.name = "FrameOffsetInsideTheScreen", .screen = {41, 33}, .frame = {5, 4, 25, 20}, .transparent = 3},
    {.name = "OpaqueFrameOffsetOnBackground", .screen = {41, 33}, .frame = {5, 4, 25, 20}, .background = 9},
    {.name = "FrameLargerThanTheScreen", .screen = {20, 15}, .frame = {3, 2, 37, 29}},
    {.name = "CommentsAndApplicationBlock", .aspect = 49, .comments = true},
    {.name = "DuplicatePaletteEntries", .duplicateEntries = true},
};

class GifVariant : public ::testing::TestWithParam<GifFixture>
{ };

TEST_P(GifVariant, OkAtZeroGivesTheSameFileBack)
{
    // A zero twist should change nothing, so the whole file is compared byte for byte and not just
    // its pixels.
    const QByteArray original = gifFile(GetParam());
    const QByteArray saved = savedAfterOk(original, 0);
    EXPECT_TRUE(samePixels(decodedPixels(saved), decodedPixels(original)));
    if (!GetParam().duplicateEntries) { // otherwise the second entry of a colour may turn into its first
        EXPECT_EQ(saved, original);
    }
}

TEST_P(GifVariant, OkSwirlsExactlyAndKeepsTheFileAsItWas)
{
    const QByteArray original = gifFile(GetParam());
    const QByteArray saved = savedAfterOk(original, Twist);

    const QImage before = decodedPixels(original);
    // The expected picture is computed from the decoded original, so any colour that is not an
    // exact palette entry, or any misplaced pixel, shows up as a difference.
    EXPECT_TRUE(samePixels(decodedPixels(saved), literalSwirl(before, Twist)));
    EXPECT_EQ(decodedPixels(saved).hasAlphaChannel(), before.hasAlphaChannel());

    const GifContents was = contentsOf(original), is = contentsOf(saved);
    EXPECT_EQ(is.pictures, 1);
    // Hex keeps the binary header readable when the comparison fails.
    EXPECT_EQ(is.signatureAndScreen.toHex(), was.signatureAndScreen.toHex()) << "version, screen, background, aspect";
    EXPECT_EQ(is.globalColours, was.globalColours);
    EXPECT_EQ(is.localColours, was.localColours);
    EXPECT_EQ(is.interlaced, was.interlaced);
    EXPECT_EQ(is.before, was.before) << "graphic control, comments, application blocks";
    EXPECT_EQ(is.after, was.after);
    // Pixels the swirl carried out of an offset frame widen it; it never shrinks.
    EXPECT_TRUE(is.frame.contains(was.frame));
    // The decoded picture covers screen and frame together, so this limit also holds for a frame
    // that overflows its screen.
    EXPECT_TRUE(QRect(QPoint(0, 0), before.size()).contains(is.frame));
    // Swirled pixels compress less well than the fixture's pattern, but the file stays
    // below a byte a pixel, far from the 24-bit bitmap a GIF once turned into.
    EXPECT_LT(saved.size(), before.width() * before.height() + 3 * 256 + 256);
}

TEST_P(GifVariant, CutShortIsDamaged)
{
    const QByteArray whole = gifFile(GetParam());
    // The cuts fall right after the screen descriptor, halfway through, and just before the
    // trailer byte.
    for (const qsizetype length : {qsizetype(13), whole.size() / 2, whole.size() - 1})
        EXPECT_EQ(decodeOutcome(GifCodec(), whole.left(length)), refusedAs(DecodeProblem::Damaged))
            << "cut to " << length;
}

INSTANTIATE_TEST_SUITE_P(Variants, GifVariant, ::testing::ValuesIn(Variants),
                         [](const auto &info) { return std::string(info.param.name); });

// What a viewer shows of a frame that does not fill the screen, or that overflows it.
TEST(GifPicture, IsTheScreenAndTheFrameTogetherWithTheRestTransparent)
{
    // The frame covers columns 5 to 29 and rows 4 to 23, so both corners checked below lie outside
    // it. Pixel (6, 4) is the frame's x = 1, y = 0, with index 7, which is not the transparent 3.
    const QImage picture
        = decodedPixels(gifFile({.name = "", .screen = {41, 33}, .frame = {5, 4, 25, 20}, .transparent = 3}));
    ASSERT_EQ(picture.size(), QSize(41, 33));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(40, 32)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(5 + 1, 4)), 255);

    // The frame reaches 3 + 37 = 40 across and 2 + 29 = 31 down, past the 20 by 15 screen.
    EXPECT_EQ(decodedPixels(gifFile({.name = "", .screen = {20, 15}, .frame = {3, 2, 37, 29}})).size(), QSize(40, 31));
}

TEST(GifPicture, OutsideAnOpaqueFrameIsTheBackgroundColour)
{
    const QImage picture
        = decodedPixels(gifFile({.name = "", .screen = {41, 33}, .frame = {5, 4, 25, 20}, .background = 9}));
    // Background entry 9, worked out with colourTable's formula. qRgb keeps the low eight bits of
    // each value, so 333 becomes 77 and 494 becomes 238; green is 819 % 256 = 51.
    EXPECT_EQ(picture.pixel(0, 0), qRgb(9 * 37, 9 * 91 % 256, 9 * 53 + 17));
}

// ---- Files refused ----

QByteArray plainGif()
{
    return gifFile({.name = "", .transparent = 5});
}

// The cuts rely on the layout of plainGif: 13 header bytes, then 64 colours of three bytes, and a
// trailer as the last byte. UnknownBlock puts a byte that starts no GIF block in the trailer's
// place.
const RefusedFile Refused[] = {
    {"Animated", [] { return gifFile({.name = "", .frames = 3}); }, DecodeProblem::SeveralPictures},
    {"Empty", [] { return QByteArray(); }, DecodeProblem::Damaged},
    {"CutInItsSignature", [] { return plainGif().left(4); }, DecodeProblem::Damaged},
    {"CutAfterTheScreen", [] { return plainGif().left(13); }, DecodeProblem::Damaged},
    {"CutAfterTheGlobalTable", [] { return plainGif().left(13 + 64 * 3); }, DecodeProblem::Damaged},
    {"CutInHalf", [] { return plainGif().left(plainGif().size() / 2); }, DecodeProblem::Damaged},
    {"CutInsideThePixelData", [] { return plainGif().chopped(4); }, DecodeProblem::Damaged},
    {"WithoutTrailer", [] { return plainGif().chopped(1); }, DecodeProblem::Damaged},
    {"UnknownBlock", [] { return plainGif().chopped(1) + "\x99"; }, DecodeProblem::Damaged},
    {"NoPicture", [] { return QByteArray::fromHex("474946383961 0100 0100 00 00 00 3B"); }, DecodeProblem::Damaged},
    {"NoColourTable",
     [] { return QByteArray::fromHex("474946383961 0100 0100 00 00 00 2C 0000 0000 0100 0100 00 02 02 4401 00 3B"); },
     DecodeProblem::UnsupportedVariant},
    // A 2-entry table whose single pixel is index 3.
    {"PixelBeyondItsTable",
     [] {
         // fromHex skips the spaces, which only separate the fields for the reader.
         return QByteArray::fromHex(
             "474946383961 0100 0100 80 00 00 000000 FFFFFF 2C 0000 0000 0100 0100 00 02 02 5C01 00 3B");
     },
     DecodeProblem::UnsupportedVariant},
    {"FrameOfNoPixels",
     [] {
         return QByteArray::fromHex(
             "474946383961 0100 0100 80 00 00 000000 FFFFFF 2C 0000 0000 0000 0100 00 02 02 4401 00 3B");
     },
     DecodeProblem::Damaged},
    {"FrameOf65535Squared",
     [] {
         // 65535 * 65535 is 4294836225, more than a signed 32-bit integer holds, so the size has
         // to be judged in wider arithmetic.
         return QByteArray::fromHex(
             "474946383961 0100 0100 80 00 00 000000 FFFFFF 2C 0000 0000 FFFF FFFF 00 02 02 4401 00 3B");
     },
     DecodeProblem::TooLarge},
};

class RefusedGifFile : public ::testing::TestWithParam<RefusedFile>
{ };

TEST_P(RefusedGifFile, IsRefusedForWhatItIs)
{
    // The 3 must match the frame count of the Animated row; other refusals are worded without a
    // count.
    EXPECT_EQ(decodeOutcome(GifCodec(), GetParam().bytes()),
              refusedAs(GetParam().problem, GetParam().problem == DecodeProblem::SeveralPictures ? 3 : 0));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedGifFile, ::testing::ValuesIn(Refused),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
