// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifCodec.h"

#include "PictureKindConversion.h"

#include <gif_lib.h>

#include <QRect>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

static_assert(sizeof(GifColorType) == 3, "colour tables are kept as the file's RGB triples");

// "GIF87a" or "GIF89a" and the logical screen descriptor.
constexpr qsizetype SignatureAndScreenSize = 13;

// One extension as the file holds it: its label and its data sub-blocks.
struct GifExtension
{
    int label = 0;
    QList<QByteArray> subBlocks;
};

// Everything of the file but its pixels, as it was read.
struct GifVariant : FormatVariant
{
    // Written back byte for byte: version, screen size, flags, background, aspect ratio.
    QByteArray signatureAndScreen;
    QSize screen;
    int colourResolution = 8;
    int background = 0;
    QByteArray globalColours; // RGB triples; empty when the file has no global table
    QByteArray localColours;
    QRect frame;
    bool interlaced = false;
    QList<GifExtension> extensionsBefore; // between the screen and the picture
    QList<GifExtension> extensionsAfter; // between the picture and the trailer
    // What the picture shows where the frame does not cover it.
    QRgb outside = 0;
};

// ---- Reading ----

struct MemoryReader
{
    const QByteArray &file;
    qint64 position = 0;
};

int readFromMemory(GifFileType *gif, GifByteType *to, int count)
{
    auto *reader = static_cast<MemoryReader *>(gif->UserData);
    const int copied = int(std::clamp<qint64>(count, 0, reader->file.size() - reader->position));
    std::memcpy(to, reader->file.constData() + reader->position, size_t(copied));
    reader->position += copied;
    return copied;
}

[[noreturn]] void readingFailed(int error)
{
    throw DecodeFailure(error == D_GIF_ERR_NOT_ENOUGH_MEM ? DecodeProblem::OutOfMemory : DecodeProblem::Damaged);
}

void checkRead(GifFileType *gif, int result)
{
    if (result == GIF_ERROR)
        readingFailed(gif->Error);
}

struct CloseReader
{
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using GifReader = std::unique_ptr<GifFileType, CloseReader>;

// Reads the header and the logical screen with its global colour table.
GifReader openGif(MemoryReader &reader)
{
    int error = 0;
    GifReader gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif)
        readingFailed(error);
    return gif;
}

GifExtension readExtension(GifFileType *gif)
{
    GifExtension extension;
    GifByteType *subBlock = nullptr;
    checkRead(gif, DGifGetExtension(gif, &extension.label, &subBlock));
    while (subBlock) {
        extension.subBlocks.append(QByteArray(reinterpret_cast<const char *>(subBlock + 1), subBlock[0]));
        checkRead(gif, DGifGetExtensionNext(gif, &subBlock));
    }
    return extension;
}

void skipPixelData(GifFileType *gif)
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    checkRead(gif, DGifGetCode(gif, &codeSize, &block));
    while (block)
        checkRead(gif, DGifGetCodeNext(gif, &block));
}

QByteArray colourBytes(const ColorMapObject *map)
{
    if (!map)
        return {};
    return QByteArray(reinterpret_cast<const char *>(map->Colors), qsizetype(map->ColorCount) * 3);
}

// The whole file walked without decoding a pixel: the pictures are counted before
// anything is allocated for them, and everything around the picture is kept.
std::shared_ptr<GifVariant> readStructure(const QByteArray &file)
{
    MemoryReader reader{file};
    const GifReader gif = openGif(reader);
    auto variant = std::make_shared<GifVariant>();
    variant->signatureAndScreen = file.left(SignatureAndScreenSize);
    variant->screen = QSize(gif->SWidth, gif->SHeight);
    variant->colourResolution = gif->SColorResolution;
    variant->background = gif->SBackGroundColor;
    variant->globalColours = colourBytes(gif->SColorMap);
    int pictures = 0;
    for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != TERMINATE_RECORD_TYPE;) {
        checkRead(gif.get(), DGifGetRecordType(gif.get(), &record));
        if (record == EXTENSION_RECORD_TYPE) {
            (pictures == 0 ? variant->extensionsBefore : variant->extensionsAfter).append(readExtension(gif.get()));
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            checkRead(gif.get(), DGifGetImageDesc(gif.get()));
            if (++pictures == 1) {
                const GifImageDesc &frame = gif->Image;
                variant->frame = QRect(frame.Left, frame.Top, frame.Width, frame.Height);
                variant->interlaced = frame.Interlace;
                variant->localColours = colourBytes(frame.ColorMap);
            }
            skipPixelData(gif.get());
        }
    }
    if (pictures > 1)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, pictures);
    if (pictures == 0)
        throw DecodeFailure(DecodeProblem::Damaged);
    return variant;
}

// The rows of a frame in the order the file stores them.
QList<int> storedRowOrder(int height, bool interlaced)
{
    QList<int> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (int row = 0; row < height; ++row)
            rows.append(row);
        return rows;
    }
    constexpr int firstRow[] = {0, 4, 2, 1}, rowStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = firstRow[pass]; row < height; row += rowStep[pass])
            rows.append(row);
    return rows;
}

// The frame's palette indices, row after row from the top.
std::vector<GifPixelType> readIndices(const QByteArray &file, const GifVariant &variant)
{
    MemoryReader reader{file};
    const GifReader gif = openGif(reader);
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    for (checkRead(gif.get(), DGifGetRecordType(gif.get(), &record)); record == EXTENSION_RECORD_TYPE;
         checkRead(gif.get(), DGifGetRecordType(gif.get(), &record)))
        readExtension(gif.get());
    if (record != IMAGE_DESC_RECORD_TYPE)
        throw DecodeFailure(DecodeProblem::Damaged);
    checkRead(gif.get(), DGifGetImageDesc(gif.get()));
    const int width = variant.frame.width();
    std::vector<GifPixelType> indices(size_t(width) * size_t(variant.frame.height()));
    for (const int row : storedRowOrder(variant.frame.height(), variant.interlaced))
        checkRead(gif.get(), DGifGetLine(gif.get(), indices.data() + size_t(row) * size_t(width), width));
    return indices;
}

// The transparent index of the last graphic control block before the picture; -1 for none.
int transparentIndex(const GifVariant &variant)
{
    int index = NO_TRANSPARENT_COLOR;
    for (const GifExtension &extension : variant.extensionsBefore) {
        GraphicsControlBlock control;
        if (extension.label == GRAPHICS_EXT_FUNC_CODE && !extension.subBlocks.isEmpty()
            && DGifExtensionToGCB(size_t(extension.subBlocks[0].size()),
                                  reinterpret_cast<const GifByteType *>(extension.subBlocks[0].constData()), &control)
                == GIF_OK)
            index = control.TransparentColor;
    }
    return index;
}

QRgb colourAt(const QByteArray &triples, qsizetype index)
{
    const uchar *rgb = reinterpret_cast<const uchar *>(triples.constData()) + index * 3;
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

// The frame's table, its transparent entry with alpha 0 (its colour kept, so that the
// entry is found again by colour when the picture is written).
QList<QRgb> frameColours(const GifVariant &variant)
{
    const QByteArray &table = variant.localColours.isEmpty() ? variant.globalColours : variant.localColours;
    QList<QRgb> colours;
    for (qsizetype index = 0; index < table.size() / 3; ++index)
        colours.append(colourAt(table, index));
    if (const int transparent = transparentIndex(variant); transparent >= 0 && transparent < colours.size())
        colours[transparent]
            = qRgba(qRed(colours[transparent]), qGreen(colours[transparent]), qBlue(colours[transparent]), 0);
    return colours;
}

// Viewers that show the background colour outside the frame and those that show nothing
// there agree on a transparent GIF; without transparency the background colour is what
// the file itself names.
QRgb outsideColour(const GifVariant &variant, const QList<QRgb> &colours)
{
    if (const int transparent = transparentIndex(variant); transparent >= 0 && transparent < colours.size())
        return colours[transparent];
    if (variant.background < variant.globalColours.size() / 3)
        return colourAt(variant.globalColours, variant.background);
    return qRgb(0, 0, 0);
}

// The logical screen and the frame together: a frame beyond the screen is not cropped,
// and a frame offset within it keeps its place.
QSize pictureSize(const GifVariant &variant)
{
    return QSize(std::max(variant.screen.width(), variant.frame.x() + variant.frame.width()),
                 std::max(variant.screen.height(), variant.frame.y() + variant.frame.height()));
}

// ---- Writing ----

struct MemoryWriter
{
    QByteArray bytes;
    bool outOfMemory = false;
};

// giflib is C: an exception must not pass through it, so a failed append is reported as
// a short write and thrown again once giflib has returned.
int writeToMemory(GifFileType *gif, const GifByteType *from, int count)
{
    auto *writer = static_cast<MemoryWriter *>(gif->UserData);
    try {
        writer->bytes.append(reinterpret_cast<const char *>(from), count);
    } catch (const std::bad_alloc &) {
        writer->outOfMemory = true;
        return 0;
    }
    return count;
}

class GifWriter
{
public:
    GifWriter()
    {
        int error = 0;
        m_gif = EGifOpen(&m_output, writeToMemory, &error);
        if (!m_gif)
            failed(error);
    }
    ~GifWriter()
    {
        if (m_gif)
            EGifCloseFile(m_gif, nullptr);
    }
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    GifFileType *gif() const { return m_gif; }

    void check(int result)
    {
        if (result == GIF_ERROR)
            failed(m_gif->Error);
    }

    // Writes the trailer and gives the whole file.
    QByteArray finish()
    {
        int error = 0;
        if (EGifCloseFile(std::exchange(m_gif, nullptr), &error) == GIF_ERROR)
            failed(error);
        return std::move(m_output.bytes);
    }

private:
    [[noreturn]] void failed(int error) const
    {
        if (error == E_GIF_ERR_NOT_ENOUGH_MEM || m_output.outOfMemory)
            throw std::bad_alloc();
        throw EncodeFailure(QStringLiteral("the GIF could not be encoded"));
    }

    MemoryWriter m_output;
    GifFileType *m_gif = nullptr;
};

struct FreeColourMap
{
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, FreeColourMap>;

ColourMap colourMap(const QByteArray &triples)
{
    if (triples.isEmpty())
        return {};
    ColourMap map(
        GifMakeMapObject(int(triples.size() / 3), reinterpret_cast<const GifColorType *>(triples.constData())));
    if (!map)
        throw std::bad_alloc();
    return map;
}

void writeExtension(GifWriter &writer, const GifExtension &extension)
{
    writer.check(EGifPutExtensionLeader(writer.gif(), extension.label));
    for (const QByteArray &subBlock : extension.subBlocks)
        writer.check(EGifPutExtensionBlock(writer.gif(), int(subBlock.size()), subBlock.constData()));
    writer.check(EGifPutExtensionTrailer(writer.gif()));
}

// Where the picture differs from what lies outside the frame: the swirl may carry frame
// pixels out into that area, and the written frame must then reach them.
QRect areaUnlike(const QImage &image, QRgb outside)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const QRgb *first = std::find_if(row, row + image.width(), [outside](QRgb pixel) { return pixel != outside; });
        if (first == row + image.width())
            continue;
        const QRgb *last
            = std::find_if(std::make_reverse_iterator(row + image.width()), std::make_reverse_iterator(first),
                           [outside](QRgb pixel) { return pixel != outside; })
                  .base();
        area |= QRect(int(first - row), y, int(last - first), 1);
    }
    return area;
}

} // namespace

Picture GifCodec::decode(const QByteArray &file) const
{
    const std::shared_ptr<GifVariant> variant = readStructure(file);
    checkDeclaredSize(variant->frame.size());
    checkDeclaredSize(pictureSize(*variant));
    const QList<QRgb> colours = frameColours(*variant);
    if (colours.isEmpty()) // the colours would be the viewer's own choice
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    const std::vector<GifPixelType> indices = readIndices(file, *variant);

    const int transparent = transparentIndex(*variant);
    QImage image(pictureSize(*variant),
                 transparent >= 0 && transparent < colours.size() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw DecodeFailure(DecodeProblem::OutOfMemory);
    variant->outside = outsideColour(*variant, colours);
    image.fill(variant->outside);
    const QRect frame = variant->frame;
    for (int y = 0; y < frame.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(frame.y() + y)) + frame.x();
        const GifPixelType *index = indices.data() + size_t(y) * size_t(frame.width());
        for (int x = 0; x < frame.width(); ++x) {
            // An index beyond the table has no colour of the file's own, and the LZW code
            // size of the written file could not even hold it.
            if (index[x] >= colours.size())
                throw DecodeFailure(DecodeProblem::UnsupportedVariant);
            row[x] = colours[index[x]];
        }
    }

    Picture picture;
    picture.image = std::move(image);
    picture.kind.fileFormat = PictureFormat::Gif;
    picture.kind.pixelFormat = QImage::Format_Indexed8;
    picture.kind.colourTable = colours;
    picture.kind.variant = variant;
    return picture;
}

void GifCodec::encode(const Picture picture, ByteSink &sink) const
{
    const auto *variant = &variantReadBy<GifVariant>(*this, picture);
    if (picture.image.size() != pictureSize(*variant))
        throw EncodeFailure(QStringLiteral("the picture is not the GIF it was read from"));
    // The swirl only moves colours the picture has, so every pixel finds its own entry;
    // the first entry of a colour is taken, the transparent one only for transparent pixels.
    const QImage indices = restoreKind(picture.image, picture.kind);
    const QRect frame = variant->frame.united(areaUnlike(picture.image, variant->outside));

    GifWriter writer;
    const ColourMap global = colourMap(variant->globalColours);
    writer.check(EGifPutScreenDesc(writer.gif(), variant->screen.width(), variant->screen.height(),
                                   variant->colourResolution, variant->background, global.get()));
    for (const GifExtension &extension : variant->extensionsBefore)
        writeExtension(writer, extension);
    const ColourMap local = colourMap(variant->localColours);
    writer.check(EGifPutImageDesc(writer.gif(), frame.x(), frame.y(), frame.width(), frame.height(),
                                  variant->interlaced, local.get()));
    // giflib masks the line it is given in place, so each row goes through a copy.
    std::vector<GifPixelType> line(size_t(frame.width()));
    for (const int row : storedRowOrder(frame.height(), variant->interlaced)) {
        const uchar *from = indices.constScanLine(frame.y() + row) + frame.x();
        std::copy(from, from + frame.width(), line.begin());
        writer.check(EGifPutLine(writer.gif(), line.data(), frame.width()));
    }
    for (const GifExtension &extension : variant->extensionsAfter)
        writeExtension(writer, extension);
    QByteArray bytes = writer.finish();
    bytes.replace(0, SignatureAndScreenSize, variant->signatureAndScreen);
    sink.append(bytes);
}
