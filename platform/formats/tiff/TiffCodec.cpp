// SPDX-License-Identifier: GPL-3.0-or-later
#include "TiffCodec.h"

#include "AssociatedAlpha.h"
#include "DeepPixelReduction.h"
#include "JpegQualityEstimate.h"
#include "PictureKindConversion.h"
#include "PictureMetadata.h"
#include "SampleDepth.h"
#include "TiffCustomDirectory.h"
#include "TiffMemoryFile.h"
#include "TiffSamplePlanes.h"
#include "WrittenDeepPixels.h"

#include <QRgba64>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A file with more directories than this is taken to hold several pictures without
// looking at what each one is.
constexpr tdir_t MaxDirectoriesExamined = 256;
// Used when neither the shared tables nor the first strip or tile yields an estimate.
constexpr int DefaultJpegQuality = 75;
// Lies outside the EXTRASAMPLE_* values, whose 0 means "unspecified", so a file without an extra
// sample stays distinct from one whose extra sample has no stated meaning.
constexpr int NoExtraSample = -1;

// The text tags carried over as they are.
constexpr std::array<uint32_t, 10> TextTags = {
    TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,      TIFFTAG_MODEL,        TIFFTAG_SOFTWARE,     TIFFTAG_DATETIME,
    TIFFTAG_ARTIST,           TIFFTAG_COPYRIGHT, TIFFTAG_HOSTCOMPUTER, TIFFTAG_DOCUMENTNAME, TIFFTAG_PAGENAME,
};

// What decode learns of the file and hands on through the picture's kind, so that encode can write
// the same sort of TIFF again. Encode changes a copy, not the one the picture holds.
struct TiffVariant final : FormatVariant
{
    bool bigTiff = false;
    bool bigEndian = false;
    // Its width and height are those of the stored pixels while reading. Decode then sets them to
    // the upright picture's, and encode to those of the picture it is given.
    TiffLayout layout;
    uint16_t compression = COMPRESSION_LZW;
    uint16_t predictor = PREDICTOR_NONE;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    int extraSample = NoExtraSample; // EXTRASAMPLE_* of the one extra sample, if any
    // Red, green and blue, each with 2^bitsPerSample entries for a palette file, and empty for
    // other files.
    std::array<std::vector<uint16_t>, 3> colourMap;
    int jpegQuality = DefaultJpegQuality;
    bool losslessWebP = false;
    uint16_t chromaSubsampling[2] = {2, 2};
    // Left unset when the file lacks the tag, so that the result does not gain one.
    std::optional<float> xResolution, yResolution;
    std::optional<uint16_t> resolutionUnit;
    std::vector<std::pair<uint32_t, QByteArray>> texts;
    QByteArray xmp, iptc, iccProfile;
    TiffCustomFields exif, gps;

    // YCbCr counts as three channels because the JPEG codec is told to hand over RGB. Grey and
    // palette pictures have one, the latter's being an index.
    int colourChannels() const { return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ? 3 : 1; }
    // An extra sample of unspecified meaning counts as alpha too, and is written back with the
    // kind it was read with.
    bool hasAlpha() const { return extraSample != NoExtraSample; }
    // 1 for one bit, 15 for four, 65535 for sixteen. checkReadable admits no depth above sixteen,
    // which keeps the shift in range.
    uint32_t largestSample() const { return (1u << layout.bitsPerSample) - 1; }
};

[[noreturn]] void refuse(DecodeProblem problem)
{
    throw DecodeFailure(problem);
}

// For failures where libtiff's result does not tell a lack of memory from bad data; the file
// object is asked which it was.
[[noreturn]] void refuseAsReported(const TiffMemoryFile &file)
{
    refuse(file.ranOutOfMemory() ? DecodeProblem::OutOfMemory : DecodeProblem::Damaged);
}

template<typename T> T fieldOr(TIFF *tiff, uint32_t tag, T fallback)
{
    // TIFFGetField is variadic and writes through the pointer unchecked, so T must be exactly the
    // type libtiff uses for the tag: uint32_t for a width, uint16_t for a compression.
    T value{};
    return TIFFGetField(tiff, tag, &value) == 1 ? value : fallback;
}

QByteArray blobField(TIFF *tiff, uint32_t tag)
{
    uint32_t count = 0;
    const void *data = nullptr;
    if (TIFFGetField(tiff, tag, &count, &data) != 1 || !data)
        return {};
    // A deep copy: the data belongs to libtiff and goes away when another directory is loaded.
    return QByteArray(static_cast<const char *>(data), qsizetype(count));
}

// ---- Pages ----

bool isPage(TIFF *tiff)
{
    // A missing tag counts as 0, an ordinary full picture. The tag is a set of bits, so a
    // reduced-size mask is recognised by either of its two.
    const uint32_t subfileType = fieldOr<uint32_t>(tiff, TIFFTAG_SUBFILETYPE, 0);
    return !(subfileType & (FILETYPE_REDUCEDIMAGE | FILETYPE_MASK));
}

// The directory holding the picture. Reduced-resolution copies and masks beside it are
// not pictures of their own; any second full picture is refused before a pixel is read.
tdir_t pictureDirectory(const TiffMemoryFile &file)
{
    TIFF *tiff = file.tiff();
    const tdir_t count = TIFFNumberOfDirectories(tiff);
    // A lone directory is taken whatever its subfile type says, so a file holding nothing but a
    // picture marked as reduced still opens.
    if (count <= 1)
        return 0;
    if (count > MaxDirectoriesExamined)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, int(std::min<tdir_t>(count, INT_MAX)));
    std::optional<tdir_t> first;
    int pages = 0;
    for (tdir_t directory = 0; directory < count; ++directory) {
        // A directory that cannot be read may well be a page: the file is not taken as one picture.
        if (TIFFSetDirectory(tiff, directory) != 1 || isPage(tiff)) {
            // An unreadable directory can become the chosen one when no other page exists. Decode
            // then selects it again and refuses the file if that fails.
            ++pages;
            if (!first)
                first = directory;
        }
    }
    if (pages > 1)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, pages);
    // With several directories and no page among them, the first is taken.
    return first.value_or(0);
}

// ---- Reading the variant ----

void readColourMap(TIFF *tiff, TiffVariant &variant)
{
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue)
        refuse(DecodeProblem::Damaged);
    // Relies on checkReadable having run: a palette has at most eight bits, hence at most 256
    // entries. libtiff owns the three arrays and sizes them by the same depth, so they are copied
    // here.
    const size_t entries = size_t(1) << variant.layout.bitsPerSample;
    variant.colourMap = {std::vector<uint16_t>(red, red + entries), std::vector<uint16_t>(green, green + entries),
                         std::vector<uint16_t>(blue, blue + entries)};
}

// Gives the kind of the one sample beyond the colours, or NoExtraSample. Needs the photometric and
// the layout to be set, as colourChannels depends on the former.
int readExtraSample(TIFF *tiff, const TiffVariant &variant)
{
    // RGB with four samples leaves 4 - 3 = 1, plain grey 1 - 1 = 0. RGB with two samples gives -1,
    // which contradicts itself and is refused as damage.
    const int extras = variant.layout.samplesPerPixel - variant.colourChannels();
    if (extras < 0)
        refuse(DecodeProblem::Damaged);
    if (extras == 0)
        return NoExtraSample;
    if (extras > 1 || variant.photometric == PHOTOMETRIC_PALETTE)
        refuse(DecodeProblem::UnsupportedVariant);
    uint16_t count = 0;
    const uint16_t *kinds = nullptr;
    // The sample is there even if no tag describes it, so it is kept as unspecified rather than
    // dropped.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count < 1 || !kinds)
        return EXTRASAMPLE_UNSPECIFIED;
    // Values above EXTRASAMPLE_UNASSALPHA have no meaning here and are treated as unspecified,
    // which also keeps them out of the result.
    return kinds[0] <= EXTRASAMPLE_UNASSALPHA ? kinds[0] : EXTRASAMPLE_UNSPECIFIED;
}

// Depths below eight bits are for grey and palette pictures. Sixteen bits are refused for
// palettes, whose indexes are handled as single bytes on writing, and for YCbCr, which is accepted
// only through the eight-bit JPEG path.
bool depthFits(uint16_t photometric, uint16_t bits)
{
    switch (bits) {
    case 1:
    case 2:
    case 4:
        return photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_YCBCR;
    case 8:
        return true;
    case 16:
        return photometric != PHOTOMETRIC_PALETTE && photometric != PHOTOMETRIC_YCBCR;
    default:
        return false;
    }
}

void checkReadable(TIFF *tiff, const TiffVariant &variant)
{
    // Untyped samples (VOID) are read as unsigned integers; signed and floating-point ones are
    // refused below.
    const uint16_t sampleFormat = fieldOr<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const bool knownPhotometric = variant.photometric == PHOTOMETRIC_MINISWHITE
        || variant.photometric == PHOTOMETRIC_MINISBLACK || variant.photometric == PHOTOMETRIC_RGB
        || variant.photometric == PHOTOMETRIC_PALETTE
        // libtiff's JPEG codec turns YCbCr into RGB; other YCbCr data would need our own resampling.
        || (variant.photometric == PHOTOMETRIC_YCBCR && variant.compression == COMPRESSION_JPEG
            && !variant.layout.separatePlanes);
    // The later steps lean on this check: largestSample on the depth limit, readColourMap on the
    // palette's depth, and channelsAt on the photometric being one of those known here.
    if (variant.compression == COMPRESSION_OJPEG || !TIFFIsCODECConfigured(variant.compression)
        || (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID) || !knownPhotometric
        || !depthFits(variant.photometric, variant.layout.bitsPerSample)
        || (variant.compression == COMPRESSION_JPEG && variant.layout.bitsPerSample != 8))
        refuse(DecodeProblem::UnsupportedVariant);
}

TiffLayout readLayout(TIFF *tiff)
{
    TiffLayout layout;
    layout.width = fieldOr<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
    layout.height = fieldOr<uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
    // Clamped before the cast because a width of 4294967295 would otherwise turn into -1. This
    // comes before any other use of the size.
    checkDeclaredSize(
        QSize(int(std::min<uint32_t>(layout.width, INT_MAX)), int(std::min<uint32_t>(layout.height, INT_MAX))));
    // The fallbacks here and below are TIFF's own defaults for absent tags: one bit, one sample,
    // channels interleaved.
    layout.bitsPerSample = fieldOr<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    layout.samplesPerPixel = fieldOr<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    layout.separatePlanes = fieldOr<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    layout.tiled = TIFFIsTiled(tiff);
    if (layout.tiled) {
        layout.tileWidth = fieldOr<uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0);
        layout.tileLength = fieldOr<uint32_t>(tiff, TIFFTAG_TILELENGTH, 0);
        if (layout.tileWidth == 0 || layout.tileLength == 0)
            refuse(DecodeProblem::Damaged);
    } else {
        // Files with a single strip often give a huge value, and the tag's default is 4294967295.
        // Limited to the height, a 600-row picture gets 600.
        layout.rowsPerStrip = std::min(fieldOr<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, layout.height), layout.height);
        if (layout.rowsPerStrip == 0)
            refuse(DecodeProblem::Damaged);
    }
    return layout;
}

// The start of the first strip or tile as stored, where a codec's own stream begins.
QByteArray firstBlockStart(TIFF *tiff)
{
    constexpr tmsize_t startBytes = 64 * 1024;
    QByteArray start(startBytes, '\0');
    // The raw calls return the bytes without decompressing them, which is what the searches for
    // JPEG tables and WebP chunk names need. A failed read returns -1 and ends as an empty array.
    const tmsize_t read = TIFFIsTiled(tiff) ? TIFFReadRawTile(tiff, 0, start.data(), startBytes)
                                            : TIFFReadRawStrip(tiff, 0, start.data(), startBytes);
    start.truncate(std::max<tmsize_t>(read, 0));
    return start;
}

// The quality of the file's own JPEG tables, shared or in the first strip or tile.
int jpegQualityOf(TIFF *tiff)
{
    // Without the tag the blob is empty and the estimate 0, which sends the search on to the first
    // block, where a self-contained JPEG stream carries its own tables.
    const int shared = estimatedJpegQuality(blobField(tiff, TIFFTAG_JPEGTABLES));
    if (shared > 0)
        return shared;
    const int own = estimatedJpegQuality(firstBlockStart(tiff));
    return own > 0 ? own : DefaultJpegQuality;
}

// WebP-compressed blocks are lossless when their stream is VP8L.
bool isLosslessWebP(TIFF *tiff)
{
    // A simple lossless WebP stream has this chunk name at byte 12, after the RIFF header. Looking
    // at 64 bytes alone keeps compressed data further on from matching by chance.
    return firstBlockStart(tiff).left(64).contains("VP8L");
}

void readTags(TIFF *tiff, TiffVariant &variant)
{
    for (const uint32_t tag : TextTags) {
        const char *text = nullptr;
        // The text belongs to libtiff, so QByteArray copies it up to its terminating zero. Absent
        // tags add no entry.
        if (TIFFGetField(tiff, tag, &text) == 1 && text)
            variant.texts.emplace_back(tag, QByteArray(text));
    }
    float resolution = 0;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) == 1)
        variant.xResolution = resolution;
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resolution) == 1)
        variant.yResolution = resolution;
    uint16_t unit = 0;
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) == 1)
        variant.resolutionUnit = unit;
    variant.xmp = blobField(tiff, TIFFTAG_XMLPACKET);
    variant.iptc = blobField(tiff, TIFFTAG_RICHTIFFIPTC);
    variant.iccProfile = blobField(tiff, TIFFTAG_ICCPROFILE);
}

// Order matters: the layout, compression and photometric come first, checkReadable judges them,
// and only then are the extra sample and the colour map read, which rely on that judgement. The
// picture's directory must be the current one throughout.
std::shared_ptr<TiffVariant> readVariant(TIFF *tiff)
{
    auto variant = std::make_shared<TiffVariant>();
    variant->bigTiff = TIFFIsBigTIFF(tiff);
    variant->bigEndian = TIFFIsBigEndian(tiff);
    variant->layout = readLayout(tiff);
    variant->compression = fieldOr<uint16_t>(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    variant->predictor = fieldOr<uint16_t>(tiff, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    uint16_t photometric = 0;
    // No fallback here: without this tag nothing says whether 0 is black, white or an index.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        refuse(DecodeProblem::Damaged);
    variant->photometric = photometric;
    variant->fillOrder = fieldOr<uint16_t>(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    checkReadable(tiff, *variant);
    variant->extraSample = readExtraSample(tiff, *variant);
    if (variant->photometric == PHOTOMETRIC_PALETTE)
        readColourMap(tiff, *variant);
    if (variant->compression == COMPRESSION_WEBP)
        variant->losslessWebP = isLosslessWebP(tiff);
    if (variant->compression == COMPRESSION_JPEG) {
        variant->jpegQuality = jpegQualityOf(tiff);
        // The defaulted call fills in TIFF's 2 by 2 when the file has no such tag.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &variant->chromaSubsampling[0],
                              &variant->chromaSubsampling[1]);
        // Makes the codec convert to RGB and bring the chroma up to full resolution, so that the
        // sample planes receive three whole channels. It has to be set before decode reads the
        // pixels.
        if (variant->photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    readTags(tiff, *variant);
    return variant;
}

// The EXIF and GPS directories; read last, as reading one leaves the picture's directory.
void readCustomDirectories(TIFF *tiff, TiffVariant &variant)
{
    // Both offsets are fetched before either directory is read, because reading the EXIF one
    // replaces the current directory and with it the GPS pointer.
    const uint64_t exifAt = fieldOr<uint64_t>(tiff, TIFFTAG_EXIFIFD, 0);
    const uint64_t gpsAt = fieldOr<uint64_t>(tiff, TIFFTAG_GPSIFD, 0);
    // A directory that cannot be read leaves its fields empty and is then missing from the result;
    // the picture itself still opens.
    if (exifAt != 0 && TIFFReadEXIFDirectory(tiff, exifAt) == 1)
        variant.exif = readCustomFields(tiff);
    if (gpsAt != 0 && TIFFReadGPSDirectory(tiff, gpsAt) == 1)
        variant.gps = readCustomFields(tiff);
}

// ---- Pixels ----

// Colour palettes once written with eight-bit entries are still about; they are read as
// such, as other readers do.
QList<QRgb> colourTableOf(const TiffVariant &variant)
{
    const auto &[red, green, blue] = variant.colourMap;
    bool eightBit = true;
    // One entry of 256 or more in any channel is enough to make the whole map sixteen-bit.
    for (size_t i = 0; i < red.size(); ++i)
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    // A sixteen-bit 65535 becomes 65535 >> 8 = 255, while in an eight-bit map 200 stays 200.
    const int shift = eightBit ? 0 : 8;
    QList<QRgb> table;
    for (size_t i = 0; i < red.size(); ++i)
        table.append(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    return table;
}

// A pixel's channels at the file's depth, straight and with minimum for black.
struct Channels
{
    uint32_t red, green, blue, alpha;
};

// The single place where stored samples gain their meaning, for both the deep and the eight-bit
// pictures. Palette pixels bypass it, since their sample is an index and not a colour.
Channels channelsAt(const TiffSamplePlanes &samples, const TiffVariant &variant, uint32_t x, uint32_t y)
{
    const uint32_t max = variant.largestSample();
    Channels pixel{};
    pixel.red = samples.sample(x, y, 0);
    if (variant.colourChannels() == 3) {
        pixel.green = samples.sample(x, y, 1);
        pixel.blue = samples.sample(x, y, 2);
    } else {
        // With four bits, a stored 0 becomes 15, which is white. The inversion comes before the
        // division by alpha below, and fillColourSamples undoes the two in the opposite order.
        if (variant.photometric == PHOTOMETRIC_MINISWHITE)
            pixel.red = max - pixel.red;
        pixel.green = pixel.blue = pixel.red;
    }
    // The extra sample follows the colours: channel 1 for grey, 3 for RGB. Without one, the pixel
    // is opaque.
    pixel.alpha = variant.hasAlpha() ? samples.sample(x, y, variant.colourChannels()) : max;
    if (variant.extraSample == EXTRASAMPLE_ASSOCALPHA) {
        // At eight bits, a stored 64 under alpha 128 becomes (64 * 255 * 2 + 128) / 256 = 128.
        // Alpha 0 gives 0.
        pixel.red = straightFromAssociated(pixel.red, pixel.alpha, max);
        pixel.green = straightFromAssociated(pixel.green, pixel.alpha, max);
        pixel.blue = straightFromAssociated(pixel.blue, pixel.alpha, max);
    }
    return pixel;
}

// Used for sixteen-bit files alone, so the samples already have the range of the image's channels
// and need no rescaling.
QImage deepPixels(const TiffSamplePlanes &samples, const TiffVariant &variant)
{
    const TiffLayout &layout = variant.layout;
    // Grey with alpha goes into RGBA64, as QImage has no format for that pair.
    const bool grey = variant.colourChannels() == 1 && !variant.hasAlpha();
    QImage deep(int(layout.width), int(layout.height), grey ? QImage::Format_Grayscale16 : QImage::Format_RGBA64);
    if (deep.isNull())
        throw std::bad_alloc();
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Both pointers view the same row; the loop writes through the one that matches the
        // image's format.
        auto *greyRow = reinterpret_cast<quint16 *>(deep.scanLine(int(y)));
        auto *colourRow = reinterpret_cast<QRgba64 *>(deep.scanLine(int(y)));
        for (uint32_t x = 0; x < layout.width; ++x) {
            const Channels pixel = channelsAt(samples, variant, x, y);
            if (grey)
                greyRow[x] = quint16(pixel.red);
            else
                colourRow[x] = QRgba64::fromRgba64(quint16(pixel.red), quint16(pixel.green), quint16(pixel.blue),
                                                   quint16(pixel.alpha));
        }
    }
    return deep;
}

QImage eightBitPixels(const TiffSamplePlanes &samples, const TiffVariant &variant, const QList<QRgb> &colourTable)
{
    const TiffLayout &layout = variant.layout;
    QImage image(int(layout.width), int(layout.height),
                 variant.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    const uint32_t max = variant.largestSample();
    // Four-bit 7 becomes (7 * 255 * 2 + 15) / 30 = 119, and the largest sample of any depth
    // becomes 255.
    const auto toEightBits = [max](uint32_t value) { return int(rescaledSample(value, max, 255)); };
    for (uint32_t y = 0; y < layout.height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < layout.width; ++x) {
            if (!colourTable.isEmpty()) {
                // The table has an entry for each value the depth can hold, so every sample finds
                // one.
                row[x] = colourTable[qsizetype(samples.sample(x, y, 0))];
                continue;
            }
            const Channels pixel = channelsAt(samples, variant, x, y);
            // Without an extra sample, alpha is the largest sample and comes out as 255. That
            // fills the top byte of RGB32 with 0xFF, which WrittenDeepPixels counts on when it
            // reads such an image as ARGB32.
            row[x] = qRgba(toEightBits(pixel.red), toEightBits(pixel.green), toEightBits(pixel.blue),
                           toEightBits(pixel.alpha));
        }
    }
    return image;
}

// Describes the pixels as the file kept them, which can differ from image's own format: a palette
// file counts as Indexed8 although its picture is held as RGB32.
PictureKind kindOf(const TiffVariant &variant, const QImage &image, QList<QRgb> colourTable)
{
    PictureKind kind;
    kind.fileFormat = PictureFormat::Tiff;
    if (!colourTable.isEmpty()) {
        kind.pixelFormat = QImage::Format_Indexed8;
        kind.colourTable = std::move(colourTable);
    } else if (variant.colourChannels() == 1 && !variant.hasAlpha()) {
        // Depths of one, two and four bits count as eight-bit grey; the exact depth survives in
        // the variant's layout.
        kind.pixelFormat = variant.layout.bitsPerSample == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    } else {
        kind.pixelFormat = image.format();
    }
    return kind;
}

// ---- Writing ----

// Palette pictures are written as their colours' indexes.
void fillPaletteSamples(TiffSamplePlanes &samples, const Picture &picture, const TiffVariant &variant)
{
    // The table is built from the same colour map as at decode, so the indexes refer to the map
    // that setLayoutFields writes.
    const QImage indexes = paletteIndexes(picture.image, colourTableOf(variant));
    if (indexes.isNull())
        throw std::bad_alloc();
    for (uint32_t y = 0; y < variant.layout.height; ++y) {
        const uchar *line = indexes.constScanLine(int(y));
        for (uint32_t x = 0; x < variant.layout.width; ++x)
            samples.setSample(x, y, 0, line[x]);
    }
}

// Any other picture as a deep writer writes it, at the file's depth: sixteen-bit files
// from the deep pixels, the rest from the working colours widened.
void fillColourSamples(TiffSamplePlanes &samples, const Picture &picture, const TiffVariant &variant)
{
    const uint32_t max = variant.largestSample();
    // For files of other depths the deep picture is withheld, and each row then consists of the
    // eight-bit colours widened.
    const WrittenDeepPixels written(picture.image, variant.layout.bitsPerSample == 16 ? picture.deep : QImage());
    // An eight-bit 200 is widened to 51400 and comes back here as 200, so eight-bit files lose
    // nothing on the detour through sixteen bits.
    const auto atFileDepth = [max](quint16 value) { return rescaledSample(value, 0xFFFF, max); };
    const int colours = variant.colourChannels();
    // Filled anew for each line. readRow writes as many pixels as the working picture is wide, so
    // the layout must already have the picture's width, as encode sees to.
    std::vector<QRgba64> row(variant.layout.width);
    for (uint32_t y = 0; y < variant.layout.height; ++y) {
        written.readRow(int(y), row.data());
        for (uint32_t x = 0; x < variant.layout.width; ++x) {
            Channels pixel{atFileDepth(row[x].red()), atFileDepth(row[x].green()), atFileDepth(row[x].blue()),
                           atFileDepth(row[x].alpha())};
            // The reverse of channelsAt, step by step: the colours are multiplied by alpha first
            // and inverted for MINISWHITE afterwards. Swapping the two would store different
            // values wherever alpha is below the maximum.
            if (variant.extraSample == EXTRASAMPLE_ASSOCALPHA) {
                pixel.red = associatedFromStraight(pixel.red, pixel.alpha, max);
                pixel.green = associatedFromStraight(pixel.green, pixel.alpha, max);
                pixel.blue = associatedFromStraight(pixel.blue, pixel.alpha, max);
            }
            if (colours == 3) {
                samples.setSample(x, y, 0, pixel.red);
                samples.setSample(x, y, 1, pixel.green);
                samples.setSample(x, y, 2, pixel.blue);
            } else {
                // Red stands for grey, as channelsAt gives all three channels one value.
                samples.setSample(x, y, 0, variant.photometric == PHOTOMETRIC_MINISWHITE ? max - pixel.red : pixel.red);
            }
            if (variant.hasAlpha())
                samples.setSample(x, y, colours, pixel.alpha);
        }
    }
}

void fillSamples(TiffSamplePlanes &samples, const Picture &picture, const TiffVariant &variant)
{
    if (variant.photometric == PHOTOMETRIC_PALETTE)
        fillPaletteSamples(samples, picture, variant);
    else
        fillColourSamples(samples, picture, variant);
}

uint32_t roundedUp(uint32_t value, uint32_t multiple)
{
    // 100 rounded to 16 gives 115 / 16 * 16 = 112, and 112 stays as it is. A value of 0 yields one
    // whole multiple instead of 0.
    return std::max(multiple, (value + multiple - 1) / multiple * multiple);
}

// The compressions for which makeWritable keeps a predictor; with any other it is dropped, and
// setLayoutFields then does not set the tag.
bool hasPredictor(uint16_t compression)
{
    return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE
        || compression == COMPRESSION_DEFLATE;
}

// What libtiff reads but will not write is written as close to it as it allows: the
// compressions it can only decode become LZW, tiles a multiple of 16 pixels, JPEG strips
// whole blocks of rows, and a predictor only where the compression and depth take one.
void makeWritable(TiffVariant &variant)
{
    // Has to run before the sample planes are created, since it can change the tile and strip
    // sizes they are laid out by.
    TiffLayout &layout = variant.layout;
    switch (variant.compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_NEXT:
    case COMPRESSION_THUNDERSCAN:
        variant.compression = COMPRESSION_LZW;
        break;
    default:
        break;
    }
    const bool jpeg = variant.compression == COMPRESSION_JPEG;
    // TIFF allows the factors 1, 2 and 4. Others become 2 before the block sizes below are worked
    // out from them.
    for (uint16_t &factor : variant.chromaSubsampling)
        factor = factor == 1 || factor == 2 || factor == 4 ? factor : 2;
    // A JPEG block has eight rows, and subsampled chroma spreads it over more: a vertical factor
    // of 2 makes 16 rows, 4 makes 32.
    const uint32_t blockRows = 8 * (variant.photometric == PHOTOMETRIC_YCBCR ? variant.chromaSubsampling[1] : 1);
    if (layout.tiled) {
        // A JPEG tile with a horizontal factor of 4 needs a multiple of 32, so 100 becomes 128;
        // with smaller factors the general multiple of 16 is enough, and 100 becomes 112.
        layout.tileWidth = roundedUp(layout.tileWidth, jpeg ? std::max(16u, 8u * variant.chromaSubsampling[0]) : 16);
        layout.tileLength = roundedUp(layout.tileLength, jpeg ? std::max(16u, blockRows) : 16);
    } else if (jpeg && layout.rowsPerStrip < layout.height) {
        // With blocks of 16 rows, strips of 20 become 32. A single strip covering the picture is
        // left alone, since the last strip may end within a block.
        layout.rowsPerStrip = std::min(roundedUp(layout.rowsPerStrip, blockRows), layout.height);
    }
    // Horizontal differencing is the one predictor kept. The floating-point one has no use here,
    // as the samples are integers.
    if (variant.predictor != PREDICTOR_HORIZONTAL || !hasPredictor(variant.compression) || layout.bitsPerSample < 8)
        variant.predictor = PREDICTOR_NONE;
}

// The order is needed: setting the compression makes the codec's own tags known (predictor, JPEG
// quality, lossless WebP), the depth decides how long a colour map libtiff reads, and the sample
// count must be there before the extra sample is declared.
bool setLayoutFields(TIFF *tiff, const TiffVariant &variant)
{
    const TiffLayout &layout = variant.layout;
    // TIFFSetField is variadic, so sixteen-bit values are passed as int and the 32-bit sizes as
    // they are. Orientation is written as top-left because decode has already turned the pixels
    // upright.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width)
        && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height)
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, int(layout.bitsPerSample))
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, int(layout.samplesPerPixel))
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                        int(layout.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG))
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, int(variant.compression))
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, int(variant.photometric))
        && (variant.fillOrder == FILLORDER_MSB2LSB || TIFFSetField(tiff, TIFFTAG_FILLORDER, int(variant.fillOrder)))
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, int(ORIENTATION_TOPLEFT));
    if (layout.tiled)
        ok = ok && TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileWidth)
            && TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileLength);
    else
        ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::min(layout.rowsPerStrip, layout.height));
    if (variant.predictor != PREDICTOR_NONE)
        ok = ok && TIFFSetField(tiff, TIFFTAG_PREDICTOR, int(variant.predictor));
    if (variant.hasAlpha()) {
        const uint16_t kind = uint16_t(variant.extraSample);
        ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (variant.photometric == PHOTOMETRIC_PALETTE) {
        auto map = variant.colourMap;
        ok = ok && TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // Set by readVariant for WebP files alone, whose codec is the one that knows this tag.
    if (variant.losslessWebP)
        ok = ok && TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
    if (variant.compression == COMPRESSION_JPEG) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, variant.jpegQuality);
        // The samples are RGB, as they were read, and this mode has the codec turn them into YCbCr
        // itself. The subsampling then matches the file's, apart from factors makeWritable had to
        // replace.
        if (variant.photometric == PHOTOMETRIC_YCBCR)
            ok = ok
                && TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, int(variant.chromaSubsampling[0]),
                                int(variant.chromaSubsampling[1]))
                && TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    return ok;
}

bool setBlob(TIFF *tiff, uint32_t tag, const QByteArray &blob)
{
    // An empty blob counts as success and writes no tag, so a block the file lacked does not
    // appear in the result.
    return blob.isEmpty() || TIFFSetField(tiff, tag, uint32_t(blob.size()), blob.constData());
}

bool setMetadataFields(TIFF *tiff, const TiffVariant &variant)
{
    // Once a field fails, the later ones are skipped and the whole encode is given up.
    bool ok = true;
    for (const auto &[tag, text] : variant.texts)
        ok = ok && TIFFSetField(tiff, tag, text.constData());
    // libtiff reads a resolution it refuses to write (negative, not a number); such a one is left out.
    const auto writable
        = [](std::optional<float> resolution) { return resolution && std::isfinite(*resolution) && *resolution >= 0; };
    if (writable(variant.xResolution))
        ok = ok && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, double(*variant.xResolution));
    if (writable(variant.yResolution))
        ok = ok && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, double(*variant.yResolution));
    if (variant.resolutionUnit)
        ok = ok && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, int(*variant.resolutionUnit));
    // The XMP packet may carry an orientation of its own, which would turn the upright pixels
    // again, hence the adjusted copy. IPTC and the colour profile do not depend on it and go out
    // unchanged.
    return ok && setBlob(tiff, TIFFTAG_XMLPACKET, xmpForResult(variant.xmp))
        && setBlob(tiff, TIFFTAG_RICHTIFFIPTC, variant.iptc) && setBlob(tiff, TIFFTAG_ICCPROFILE, variant.iccProfile);
}

// Writes one of the picture's custom directories and gives its offset; 0 for none.
// Writing a custom directory keeps its values in memory, and creating the next one only
// clears the handle's fields without freeing them, so they are released here.
template<typename Create>
std::optional<uint64_t> writeCustomDirectory(TIFF *tiff, const TiffCustomFields &fields, Create create)
{
    // Three outcomes must stay apart: 0 for nothing to write, an offset for a directory written,
    // and no value for a failure.
    if (fields.empty())
        return 0;
    uint64_t offset = 0;
    // The create functions return 0 on success, unlike TIFFSetField and TIFFWriteCustomDirectory,
    // which return 1.
    if (create(tiff) != 0)
        return std::nullopt;
    setCustomFields(tiff, fields);
    const bool written = TIFFWriteCustomDirectory(tiff, &offset) == 1;
    // Comes before the result is looked at, so that the fields are released after a failed write
    // too.
    TIFFFreeDirectory(tiff);
    if (!written)
        return std::nullopt;
    return offset;
}

// The EXIF directory says how large the picture is; no IFD1 (and so no stale thumbnail)
// is ever written, and the orientation lives in the picture's own directory.
TiffCustomFields exifForSize(TiffCustomFields exif, QSize size)
{
    // Works on its own copy, so the variant keeps the dimensions it was read with.
    setCustomNumber(exif, EXIFTAG_PIXELXDIMENSION, uint32_t(size.width()));
    setCustomNumber(exif, EXIFTAG_PIXELYDIMENSION, uint32_t(size.height()));
    return exif;
}

// libtiff writes a custom directory only after the picture's own, whose pointers to it
// are then filled in place: they were written as placeholders of the same size.
bool writeCustomDirectories(TIFF *tiff, const TiffVariant &variant, QSize size)
{
    const bool exif = !variant.exif.empty(), gps = !variant.gps.empty();
    // Without either directory there are no pointers to fill in, so the picture's directory need
    // not be written early.
    if (!exif && !gps)
        return true;
    // The pointers go out as 64-bit values, the type libtiff expects for these two tags. The
    // strips or tiles must have been written by now, as their offsets are part of this directory.
    if ((exif && !TIFFSetField(tiff, TIFFTAG_EXIFIFD, uint64_t(0)))
        || (gps && !TIFFSetField(tiff, TIFFTAG_GPSIFD, uint64_t(0))) || TIFFWriteDirectory(tiff) != 1)
        return false;
    const std::optional<uint64_t> exifAt
        = writeCustomDirectory(tiff, exifForSize(variant.exif, size), TIFFCreateEXIFDirectory);
    const std::optional<uint64_t> gpsAt = writeCustomDirectory(tiff, variant.gps, TIFFCreateGPSDirectory);
    // Writing the custom directories left the picture's one, so it is loaded again. It is
    // directory 0, being the first one written to this file.
    if (!exifAt || !gpsAt || TIFFSetDirectory(tiff, 0) != 1)
        return false;
    return (!exif || TIFFSetField(tiff, TIFFTAG_EXIFIFD, *exifAt))
        && (!gps || TIFFSetField(tiff, TIFFTAG_GPSIFD, *gpsAt));
}

} // namespace

// Tags are read before pixels, as they fix the planes' layout and the JPEG colour mode, and the
// EXIF and GPS directories come last, as they displace the picture's own. Every refusal is thrown,
// so a returned picture is complete.
Picture TiffCodec::decode(const QByteArray &file) const
{
    TiffMemoryFile in(file);
    if (!in.tiff())
        refuseAsReported(in);
    const tdir_t directory = pictureDirectory(in);
    // The search for pages leaves the last directory it examined as the current one, so the chosen
    // one is selected again.
    if (TIFFSetDirectory(in.tiff(), directory) != 1)
        refuseAsReported(in);
    const std::shared_ptr<TiffVariant> variant = readVariant(in.tiff());
    TiffSamplePlanes samples(variant->layout);
    if (!samples.readFrom(in.tiff()))
        refuseAsReported(in);
    // Asked after the pixels are read, since decoding them is what brings such data to light. The
    // decoder does not fail on it, so without this check the filled-in areas would pass as
    // picture.
    if (in.sawFilledInJpegData())
        refuse(DecodeProblem::Damaged);
    // Read while the picture's directory is still current. It is not kept in the variant, because
    // the result is stored upright.
    const uint16_t orientation = fieldOr<uint16_t>(in.tiff(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    readCustomDirectories(in.tiff(), *variant);

    Picture picture;
    const QList<QRgb> colourTable
        = variant->photometric == PHOTOMETRIC_PALETTE ? colourTableOf(*variant) : QList<QRgb>();
    if (variant->layout.bitsPerSample == 16) {
        // Turned before it is reduced, so that the deep and the eight-bit picture share size and
        // position pixel by pixel, as WrittenDeepPixels requires.
        picture.deep = turnedUpright(deepPixels(samples, *variant), orientation);
        picture.image = reducedToEightBits(picture.deep, variant->hasAlpha());
    } else {
        picture.image = turnedUpright(eightBitPixels(samples, *variant, colourTable), orientation);
    }
    if (picture.image.isNull())
        throw std::bad_alloc();
    // Orientations 5 to 8 swap the sides: a stored 600 by 400 with orientation 6 becomes 400 by
    // 600. This must wait until the samples are read, as they are laid out by the stored size.
    variant->layout.width = uint32_t(picture.image.width());
    variant->layout.height = uint32_t(picture.image.height());
    picture.kind = kindOf(*variant, picture.image, colourTable);
    picture.kind.variant = variant;
    return picture;
}

void TiffCodec::encode(const Picture picture, ByteSink &sink) const
{
    // A copy, since the size and the fixes of makeWritable below must not reach the variant the
    // picture still refers to.
    auto variant = std::make_shared<TiffVariant>(variantReadBy<TiffVariant>(*this, picture));
    variant->layout.width = uint32_t(picture.image.width());
    variant->layout.height = uint32_t(picture.image.height());
    makeWritable(*variant);
    TiffSamplePlanes samples(variant->layout);
    fillSamples(samples, picture, *variant);

    TiffMemoryFile out(variant->bigTiff, variant->bigEndian);
    // The chain stops at the first failure, and its order is fixed: the layout fields set up the
    // codec before samples are written, and the custom directories follow the samples because they
    // write out the picture's directory.
    const bool written = out.tiff() && setLayoutFields(out.tiff(), *variant) && setMetadataFields(out.tiff(), *variant)
        && samples.writeTo(out.tiff()) && writeCustomDirectories(out.tiff(), *variant, picture.image.size());
    QByteArray bytes = written ? out.finish() : QByteArray();
    // Checked before the empty result, so that a lack of memory is reported as such and not as a
    // picture that cannot be encoded.
    if (out.ranOutOfMemory())
        throw std::bad_alloc();
    if (bytes.isEmpty())
        throw EncodeFailure(QStringLiteral("the picture could not be encoded as TIFF"));
    // The sink receives the file in one piece and only after success; a failed encode appends
    // nothing.
    sink.append(bytes);
}
