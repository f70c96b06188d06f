// SPDX-License-Identifier: GPL-3.0-or-later
#include "BmpCodec.h"

#include "BmpRunLength.h"
#include "ByteReader.h"
#include "PictureKindConversion.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 MasksAt = FileHeaderSize + 40; // after a 40-byte header, or inside the later ones
constexpr quint32 CoreHeaderSize = 12;
constexpr quint32 V5HeaderSize = 124;

// Where the file header and the later headers keep the fields that change on writing.
constexpr qint64 FileSizeAt = 2;
constexpr qint64 PixelOffsetAt = 10;
constexpr qint64 ImageSizeAt = FileHeaderSize + 20;
constexpr qint64 ColourSpaceTypeAt = FileHeaderSize + 56;
constexpr qint64 ProfileOffsetAt = FileHeaderSize + 112;
constexpr qint64 ProfileSizeAt = FileHeaderSize + 116;

constexpr quint32 EmbeddedProfile = 0x4D424544; // 'MBED'
constexpr quint32 LinkedProfile = 0x4C494E4B; // 'LINK'

enum Compression : quint32 {
    Uncompressed = 0,
    RunLength8 = 1,
    RunLength4 = 2,
    BitFields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitFields = 6,
    Cmyk = 11,
    CmykRunLength8 = 12,
    CmykRunLength4 = 13,
};

// Little-endian fields of the file; a field beyond its end means the file is damaged.
class Fields
{
public:
    explicit Fields(const QByteArray &file)
        : m_reader(file, ByteReader::Order::LittleEndian)
    { }

    bool has(qint64 at, qint64 count) const { return m_reader.holds(at, count); }

    quint16 u16(qint64 at) const { return quint16(checked(m_reader.number(at, 2))); }
    quint32 u32(qint64 at) const { return quint32(checked(m_reader.number(at, 4))); }
    qint32 i32(qint64 at) const { return qint32(checked(m_reader.number(at, 4))); }
    const uchar *bytes(qint64 at, qint64 count) const
    {
        return reinterpret_cast<const uchar *>(checked(m_reader.bytes(at, count)).data());
    }

private:
    template<typename Read> static Read checked(std::optional<Read> read)
    {
        if (!read)
            throw DecodeFailure(DecodeProblem::Damaged);
        return *read;
    }

    ByteReader m_reader;
};

// One colour channel of a 16- or 32-bit pixel, by its mask. Levels are scaled to eight
// bits by rounding, which gives every level of up to eight bits back exactly.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    quint32 maximum = 0; // 0 for a channel the pixels do not have

    Channel() = default;
    explicit Channel(quint32 bits)
        : mask(bits)
        , shift(bits ? std::countr_zero(bits) : 0)
        , maximum(bits >> shift)
    { }

    bool isContiguous() const { return (maximum & (maximum + 1)) == 0; }

    int read(quint32 pixel, int absent) const
    {
        if (!maximum)
            return absent;
        return int(((quint64(pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
    }

    quint32 written(int level) const
    {
        if (!maximum)
            return 0;
        return quint32((quint64(level) * maximum + 127) / 255) << shift;
    }
};

// Everything of the file but its pixels, as it was read.
struct BmpVariant : FormatVariant
{
    // The file up to its pixel data (file header, headers, masks, palette and whatever
    // lay between) and whatever followed the pixel data (often the colour profile):
    // written back as they were, with only the sizes and the profile's place updated.
    QByteArray beforePixels;
    QByteArray afterPixels;
    qint64 pixelBytes = 0;
    QSize size; // as the headers give it
    bool coreHeader = false;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = Uncompressed;
    Channel red, green, blue, alpha;
    // An entry for every index the bits can hold: black beyond the file's own palette.
    QList<QRgb> palette;
    // The byte beside the colours of a 32-bit pixel without masks, when the file used
    // one value throughout; 0 otherwise.
    quint8 fourthByte = 0;
    bool profileAfterPixels = false;
    quint32 profileOffset = 0;

    bool isRunLength() const { return compression == RunLength8 || compression == RunLength4; }
    bool hasPalette() const { return bitsPerPixel <= 8; }
    qint64 stride(int width) const { return (qint64(width) * bitsPerPixel + 31) / 32 * 4; }
};

struct Layout
{
    qint64 width = 0;
    qint64 rows = 0;
    qint64 pixelOffset = 0;
};

[[noreturn]] void damaged()
{
    throw DecodeFailure(DecodeProblem::Damaged);
}

[[noreturn]] void unsupported()
{
    throw DecodeFailure(DecodeProblem::UnsupportedVariant);
}

void checkCompression(quint32 compression, int bitsPerPixel)
{
    switch (compression) {
    case Uncompressed:
        if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24
            && bitsPerPixel != 32)
            unsupported();
        return;
    case RunLength8:
        if (bitsPerPixel != 8)
            damaged();
        return;
    case RunLength4:
        if (bitsPerPixel != 4)
            damaged();
        return;
    case BitFields:
    case AlphaBitFields:
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
            unsupported();
        return;
    case Jpeg:
    case Png:
    case Cmyk:
    case CmykRunLength8:
    case CmykRunLength4:
        unsupported();
    default:
        damaged();
    }
}

// The masks' end in the file. Without bit fields, 16 bits are 5-5-5 and 32 bits 8-8-8.
qint64 readMasks(const Fields &fields, quint32 headerSize, BmpVariant &variant)
{
    const qint64 headersEnd = FileHeaderSize + headerSize;
    if (variant.compression != BitFields && variant.compression != AlphaBitFields) {
        if (variant.bitsPerPixel == 16)
            variant.red = Channel(0x7C00), variant.green = Channel(0x03E0), variant.blue = Channel(0x001F);
        else
            variant.red = Channel(0xFF0000), variant.green = Channel(0xFF00), variant.blue = Channel(0xFF);
        return headersEnd;
    }
    const bool withAlpha = variant.compression == AlphaBitFields || headerSize >= 56;
    variant.red = Channel(fields.u32(MasksAt));
    variant.green = Channel(fields.u32(MasksAt + 4));
    variant.blue = Channel(fields.u32(MasksAt + 8));
    if (withAlpha)
        variant.alpha = Channel(fields.u32(MasksAt + 12));
    const quint64 pixelBits = variant.bitsPerPixel == 32 ? 0xFFFFFFFFull : 0xFFFFull;
    quint32 seen = 0;
    for (const Channel *channel : {&variant.red, &variant.green, &variant.blue, &variant.alpha}) {
        if (!channel->isContiguous() || (channel->mask & seen) != 0)
            unsupported();
        if (channel->mask > pixelBits)
            damaged();
        seen |= channel->mask;
    }
    return std::max(headersEnd, MasksAt + (withAlpha ? 16 : 12));
}

void readPalette(const Fields &fields, qint64 at, quint32 coloursUsed, const Layout &layout, BmpVariant &variant)
{
    const qint64 entrySize = variant.coreHeader ? 3 : 4;
    const qint64 possible = qint64(1) << variant.bitsPerPixel;
    qint64 count = variant.coreHeader || coloursUsed == 0 ? possible : std::min<qint64>(coloursUsed, possible);
    // The pixels begin where the file header says, even inside a palette said to be longer.
    count = std::min(count, (layout.pixelOffset - at) / entrySize);
    if (count <= 0)
        damaged();
    const uchar *entries = fields.bytes(at, count * entrySize);
    for (qint64 i = 0; i < count; ++i) {
        const uchar *bgr = entries + i * entrySize;
        variant.palette.append(qRgb(bgr[2], bgr[1], bgr[0]));
    }
    while (variant.palette.size() < possible)
        variant.palette.append(qRgb(0, 0, 0));
}

// A V5 header's embedded or linked profile after the pixels moves with their end.
void findProfile(const Fields &fields, quint32 headerSize, qint64 pixelEnd, BmpVariant &variant)
{
    if (headerSize < V5HeaderSize)
        return;
    const quint32 type = fields.u32(ColourSpaceTypeAt);
    if ((type != EmbeddedProfile && type != LinkedProfile) || fields.u32(ProfileSizeAt) == 0)
        return;
    variant.profileOffset = fields.u32(ProfileOffsetAt);
    fields.bytes(FileHeaderSize + variant.profileOffset, fields.u32(ProfileSizeAt)); // a profile cut short
    variant.profileAfterPixels = FileHeaderSize + qint64(variant.profileOffset) >= pixelEnd;
}

std::shared_ptr<BmpVariant> readHeaders(const Fields &fields, Layout &layout)
{
    auto variant = std::make_shared<BmpVariant>();
    const quint32 headerSize = fields.u32(FileHeaderSize);
    if (!isKnownBmpHeaderSize(headerSize))
        unsupported();
    fields.bytes(FileHeaderSize, headerSize);
    variant->coreHeader = headerSize == CoreHeaderSize;
    quint32 coloursUsed = 0;
    qint64 height = 0;
    if (variant->coreHeader) {
        layout.width = fields.u16(18);
        height = fields.u16(20);
        variant->bitsPerPixel = fields.u16(24);
    } else {
        layout.width = fields.i32(18);
        height = fields.i32(22);
        variant->bitsPerPixel = fields.u16(28);
        variant->compression = fields.u32(30);
        coloursUsed = fields.u32(46);
    }
    variant->topDown = height < 0;
    layout.rows = height < 0 ? -height : height;
    if (layout.width <= 0 || layout.rows == 0)
        damaged();
    // The size comes first: a header claiming gigapixels is "too large", whatever follows.
    checkDeclaredSize(QSize(int(std::min<qint64>(layout.width, INT_MAX)), int(std::min<qint64>(layout.rows, INT_MAX))));
    checkCompression(variant->compression, variant->bitsPerPixel);

    layout.pixelOffset = fields.u32(PixelOffsetAt);
    const qint64 headersEnd = readMasks(fields, headerSize, *variant);
    if (layout.pixelOffset < headersEnd || !fields.has(layout.pixelOffset, 0))
        damaged();
    if (variant->hasPalette())
        readPalette(fields, headersEnd, coloursUsed, layout, *variant);
    return variant;
}

// ---- Uncompressed pixels ----

int indexAt(const uchar *row, int x, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default:
        return row[x];
    }
}

void putIndex(uchar *row, int x, int bitsPerPixel, int index)
{
    switch (bitsPerPixel) {
    case 1:
        row[x / 8] |= uchar(index << (7 - x % 8));
        break;
    case 4:
        row[x / 2] |= uchar(x % 2 == 0 ? index << 4 : index);
        break;
    default:
        row[x] = uchar(index);
    }
}

QRgb colourOf(quint32 pixel, const BmpVariant &variant)
{
    return qRgba(variant.red.read(pixel, 0), variant.green.read(pixel, 0), variant.blue.read(pixel, 0),
                 variant.alpha.read(pixel, 255));
}

quint32 pixelOf(QRgb colour, const BmpVariant &variant)
{
    return variant.red.written(qRed(colour)) | variant.green.written(qGreen(colour))
        | variant.blue.written(qBlue(colour)) | variant.alpha.written(qAlpha(colour));
}

void paintRows(const uchar *pixels, BmpVariant &variant, QImage &image)
{
    const int width = image.width(), rows = image.height();
    const qint64 stride = variant.stride(width);
    bool oneFourthByte = true;
    const uchar firstFourthByte = pixels[3];
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        const uchar *in = pixels + fileRow * stride;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(variant.topDown ? fileRow : rows - 1 - fileRow));
        for (int x = 0; x < width; ++x) {
            switch (variant.bitsPerPixel) {
            case 16:
                out[x] = colourOf(qFromLittleEndian<quint16>(in + 2 * x), variant);
                break;
            case 24:
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            case 32:
                out[x] = colourOf(qFromLittleEndian<quint32>(in + 4 * x), variant);
                oneFourthByte = oneFourthByte && in[4 * x + 3] == firstFourthByte;
                break;
            default:
                out[x] = variant.palette[indexAt(in, x, variant.bitsPerPixel)];
            }
        }
    }
    if (variant.bitsPerPixel == 32 && variant.compression == Uncompressed && oneFourthByte)
        variant.fourthByte = firstFourthByte;
}

// Rows of pixels go to the sink a megabyte or so at a time, so that writing them begins
// while the rest are encoded and the whole file never needs to be in memory.
constexpr qint64 RowChunkBytes = 1 << 20;

void encodeRow(const QRgb *colours, const uchar *indices, int width, const BmpVariant &variant, uchar *out)
{
    for (int x = 0; x < width; ++x) {
        switch (variant.bitsPerPixel) {
        case 16:
            qToLittleEndian(quint16(pixelOf(colours[x], variant)), out + 2 * x);
            break;
        case 24:
            out[3 * x] = uchar(qBlue(colours[x]));
            out[3 * x + 1] = uchar(qGreen(colours[x]));
            out[3 * x + 2] = uchar(qRed(colours[x]));
            break;
        case 32:
            qToLittleEndian(pixelOf(colours[x], variant) | quint32(variant.fourthByte) << 24, out + 4 * x);
            break;
        default:
            putIndex(out, x, variant.bitsPerPixel, indices[x]);
        }
    }
}

void appendRows(const QImage &working, const QImage &indices, const BmpVariant &variant, ByteSink &sink)
{
    const int width = working.width(), rows = working.height();
    const qint64 stride = variant.stride(width);
    const int rowsPerChunk = int(std::clamp<qint64>(RowChunkBytes / std::max<qint64>(stride, 1), 1, std::max(rows, 1)));
    std::vector<uchar> chunk(size_t(stride * rowsPerChunk));
    for (int firstRow = 0; firstRow < rows; firstRow += rowsPerChunk) {
        const int count = std::min(rowsPerChunk, rows - firstRow);
        // Indices of fewer than 8 bits are put in among their neighbours', and every
        // row ends in padding: both want the bytes clear.
        std::fill(chunk.begin(), chunk.end(), uchar(0));
        for (int row = 0; row < count; ++row) {
            const int fileRow = firstRow + row;
            const int imageRow = variant.topDown ? fileRow : rows - 1 - fileRow;
            encodeRow(reinterpret_cast<const QRgb *>(working.constScanLine(imageRow)),
                      indices.isNull() ? nullptr : indices.constScanLine(imageRow), width, variant,
                      chunk.data() + row * stride);
        }
        sink.append(reinterpret_cast<const char *>(chunk.data()), stride * count);
    }
}

bool hasLeftOutPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 0; }))
            return true;
    }
    return false;
}

// The swirl only moves colours the picture has, so every pixel finds its own entry (the
// first of a colour the palette holds twice). Pixels a run-length file left out are left
// out again whatever their index, so they look up an entry that is surely there.
QImage paletteIndices(const QImage &working, const PictureKind &kind)
{
    if (!working.hasAlphaChannel())
        return restoreKind(working, kind);
    QImage opaque = working.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < opaque.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(working.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x)
            if (qAlpha(from[x]) == 0)
                to[x] = kind.colourTable.front();
    }
    return restoreKind(opaque, kind);
}

void putLittleEndian32(QByteArray &bytes, qint64 at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// A picture of another size than the one read (none comes from the swirl, which keeps
// the size, but a save must still describe its own pixels).
void putSize(QByteArray &file, QSize size, const BmpVariant &variant)
{
    if (variant.coreHeader) {
        qToLittleEndian(quint16(size.width()), file.data() + 18);
        qToLittleEndian(quint16(size.height()), file.data() + 20);
        return;
    }
    putLittleEndian32(file, 18, quint32(size.width()));
    putLittleEndian32(file, 22, quint32(variant.topDown ? -size.height() : size.height()));
}

// The headers as they were read, with the sizes and the profile's place made right for
// pixelBytes bytes of pixels of a picture of the given size.
QByteArray headersFor(const BmpVariant &variant, QSize size, qint64 pixelBytes)
{
    QByteArray headers = variant.beforePixels;
    putLittleEndian32(headers, FileSizeAt, quint32(headers.size() + pixelBytes + variant.afterPixels.size()));
    if (size != variant.size)
        putSize(headers, size, variant);
    // A size of 0 is allowed for uncompressed pixels, and kept.
    if (!variant.coreHeader && (variant.isRunLength() || qFromLittleEndian<quint32>(headers.constData() + ImageSizeAt)))
        putLittleEndian32(headers, ImageSizeAt, quint32(pixelBytes));
    if (variant.profileAfterPixels)
        putLittleEndian32(headers, ProfileOffsetAt, quint32(variant.profileOffset + pixelBytes - variant.pixelBytes));
    return headers;
}

const BmpVariant &writableVariant(const BmpCodec &codec, const Picture &picture)
{
    const BmpVariant &variant = variantReadBy<BmpVariant>(codec, picture);
    const QImage &working = picture.image;
    if (working.depth() != 32)
        throw EncodeFailure(QStringLiteral("the picture is not the bitmap it was read from"));
    if (variant.coreHeader && (working.width() > 0xFFFF || working.height() > 0xFFFF))
        throw EncodeFailure(QStringLiteral("the picture is too large for its kind of bitmap"));
    return variant;
}

} // namespace

Picture BmpCodec::decode(const QByteArray &file) const
{
    const Fields fields(file);
    Layout layout;
    const std::shared_ptr<BmpVariant> variant = readHeaders(fields, layout);
    const int width = int(layout.width), rows = int(layout.rows);

    const bool withAlpha = variant->alpha.maximum != 0 || variant->isRunLength();
    QImage image(width, rows, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw DecodeFailure(DecodeProblem::OutOfMemory);
    qint64 pixelEnd = 0;
    if (variant->isRunLength()) {
        // Pixels the file leaves out show as nothing: transparent, in the first entry's
        // colour for viewers that show no transparency, and left out again on writing.
        image.fill(qRgba(qRed(variant->palette[0]), qGreen(variant->palette[0]), qBlue(variant->palette[0]), 0));
        pixelEnd = paintRunLength(file, layout.pixelOffset, variant->bitsPerPixel, variant->palette, variant->topDown,
                                  image);
        if (!hasLeftOutPixels(image))
            image.reinterpretAsFormat(QImage::Format_RGB32); // every pixel is opaque already
    } else {
        const qint64 bytes = variant->stride(width) * rows;
        paintRows(fields.bytes(layout.pixelOffset, bytes), *variant, image);
        pixelEnd = layout.pixelOffset + bytes;
    }
    findProfile(fields, fields.u32(FileHeaderSize), pixelEnd, *variant);
    variant->beforePixels = file.left(layout.pixelOffset);
    variant->afterPixels = file.mid(pixelEnd);
    variant->pixelBytes = pixelEnd - layout.pixelOffset;
    variant->size = image.size();

    Picture picture;
    picture.image = std::move(image);
    picture.kind.fileFormat = PictureFormat::Bmp;
    if (variant->hasPalette()) {
        picture.kind.pixelFormat = QImage::Format_Indexed8;
        picture.kind.colourTable = variant->palette;
    } else {
        picture.kind.pixelFormat = picture.image.format();
    }
    picture.kind.variant = variant;
    return picture;
}

void BmpCodec::encode(const Picture picture, ByteSink &sink) const
{
    const BmpVariant &variant = writableVariant(*this, picture);
    const QImage &working = picture.image;
    const QImage indices = variant.hasPalette() ? paletteIndices(working, picture.kind) : QImage();
    if (variant.isRunLength()) {
        // Its length is known only at the end, and the headers come first.
        const QByteArray pixels = encodeRunLength(indices, working, variant.bitsPerPixel, variant.topDown);
        sink.append(headersFor(variant, working.size(), pixels.size()));
        sink.append(pixels);
    } else {
        sink.append(headersFor(variant, working.size(), variant.stride(working.width()) * working.height()));
        appendRows(working, indices, variant, sink);
    }
    sink.append(variant.afterPixels);
}
