// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssociatedAlpha.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PictureCodecs.h"
#include "PictureMetadata.h"
#include "PixelCompare.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Checks how the TIFF codec reads files of many layouts and writes them back, with libtiff as the
// independent witness. A Variant describes a layout; tiffFile() writes it with samples computed
// from the pixel position, and expectedPicture() or expectedDeepPicture() computes the same
// samples again as the picture the codec should give. Tables of named variants feed the
// parameterised tests, which decode a fixture or send it through savedAfterOk() and compare
// pixels, tags and stored samples. Single tests after them cover metadata directories, refused and
// damaged files, page chains, messages on standard error and the alpha arithmetic.
constexpr uint32_t Width = 37, Height = 29; // not a multiple of the tiles: edge tiles are partly outside
// The last strip is short too: 29 rows make five strips of 5 and one of 4. JPEG strips need a
// whole number of 8-row blocks, or of 16 rows where the chroma is halved, so they have a height of
// their own.
constexpr uint32_t RowsPerStrip = 5, JpegRowsPerStrip = 16, TileSide = 16;
constexpr double OtherValue = 60;

enum class Alpha { None, Unassociated, Associated };

// The defaults are a plain file: 8-bit RGB, uncompressed, interleaved, in strips. A test changes
// just the fields it is about.
struct Variant
{
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t bits = 8;
    Alpha alpha = Alpha::None;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    bool separatePlanes = false;
    bool tiled = false;
    bool bigTiff = false;
    bool bigEndian = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    bool metadata = false;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;

    int colourChannels() const { return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ? 3 : 1; }
    int samplesPerPixel() const
    {
        // A CMYK variant has four samples whatever its alpha says, and colourChannels() counts 1
        // for it. It serves only for files that are refused, so no expected picture is computed
        // from it.
        return photometric == PHOTOMETRIC_SEPARATED ? 4 : colourChannels() + (alpha == Alpha::None ? 0 : 1);
    }
    // 64 bits wide, so that 32-bit samples have a count of levels too.
    uint64_t levels() const { return uint64_t(1) << bits; }
    // At 32 bits levels() is 4294967296, and one less is the largest value a uint32_t holds.
    uint32_t largest() const { return uint32_t(levels() - 1); }
    bool lossless() const { return compression != COMPRESSION_JPEG; }
};

// ---- The pixels every fixture holds ----

uint32_t alphaAt(const Variant &variant, uint32_t x, uint32_t y)
{
    // Fully transparent, opaque and partly transparent pixels all over the picture.
    if ((x + y) % 5 == 0)
        return 0;
    // The transparent case is tested first, so it wins where both apply: (0, 0) and (5, 0) are
    // transparent, (1, 0) is opaque.
    if ((x * y) % 7 == 0)
        return variant.largest();
    // The product may wrap round, which is well defined for unsigned numbers, so the fixture and
    // the expected picture get the same value.
    return uint32_t((x * 2654435761u + y * 40503u) % variant.levels());
}

// The sample as the file stores it. Colours under full transparency are not black, so
// that losing them shows; associated colours never exceed their alpha.
uint32_t storedSample(const Variant &variant, uint32_t x, uint32_t y, int sample)
{
    // Alpha is the sample after the colours: index 1 for grey, 3 for RGB.
    if (variant.alpha != Alpha::None && sample == variant.colourChannels())
        return alphaAt(variant, x, y);
    // The largest value is 40 + 36 * 3 + 28 * 2 + 2 * 20 = 244, so the ramp stays within eight
    // bits and never wraps into a hard edge.
    if (variant.compression == COMPRESSION_JPEG) // smooth, as photographs are
        return 40 + x * 3 + y * 2 + uint32_t(sample) * 20;
    // The large factors make neighbours and channels differ, so a swapped plane or a shifted row
    // shows. At (1, 1) the first 8-bit sample is 8047 % 256 = 111.
    const uint32_t colour = uint32_t((x * 97 + y * 7919 + uint32_t(sample) * 104729 + x * y * 31) % variant.levels());
    // The remainder by alpha + 1 lies between 0 and alpha: a colour of 250 at alpha 99 becomes 50.
    // Alpha 0 divides by 1 and gives 0, and the sum is 64 bits wide so that the largest 32-bit
    // alpha cannot wrap to a division by zero.
    return variant.alpha == Alpha::Associated ? uint32_t(colour % (uint64_t(alphaAt(variant, x, y)) + 1)) : colour;
}

// Each of the 256 indices gets its own red, because 37 is odd, so a wrong index cannot pass for
// the right one. Index 3 gives 111, 252, 33.
QRgb paletteColour(uint32_t index)
{
    return qRgb(int(index * 37 % 256), int(255 - index), int(index * 11 % 256));
}

// The picture as the working image must hold it: eight bits a channel, straight alpha,
// before the orientation is applied. Associated colours are left premultiplied.
QImage expectedPicture(const Variant &variant)
{
    const bool alpha = variant.alpha != Alpha::None;
    QImage picture(int(Width), int(Height),
                   variant.alpha == Alpha::Associated ? QImage::Format_ARGB32_Premultiplied
                       : alpha                        ? QImage::Format_ARGB32
                                                      : QImage::Format_RGB32);
    const uint32_t max = variant.largest();
    // Samples of 1, 4 and 8 bits scale without a remainder, since 1, 15 and 255 all divide 255:
    // the 4-bit value 7 becomes 119.
    const auto eightBits = [max](uint32_t value) { return int(value * 255 / max); };
    for (uint32_t y = 0; y < Height; ++y) {
        for (uint32_t x = 0; x < Width; ++x) {
            QRgb colour;
            // Palette files have one channel as well, so they must be caught before the grey
            // branch, which would take the index for a brightness.
            if (variant.photometric == PHOTOMETRIC_PALETTE) {
                colour = paletteColour(storedSample(variant, x, y, 0));
            } else if (variant.colourChannels() == 1) {
                int level = eightBits(storedSample(variant, x, y, 0));
                // Here zero is white, so the scaled level is turned round: 17 becomes 238.
                if (variant.photometric == PHOTOMETRIC_MINISWHITE)
                    level = 255 - level;
                colour = qRgba(level, level, level, alpha ? eightBits(storedSample(variant, x, y, 1)) : 255);
            } else {
                colour = qRgba(eightBits(storedSample(variant, x, y, 0)), eightBits(storedSample(variant, x, y, 1)),
                               eightBits(storedSample(variant, x, y, 2)),
                               alpha ? eightBits(storedSample(variant, x, y, 3)) : 255);
            }
            // The pixel is written raw, which keeps associated colours as stored. QImage's colour
            // setters would multiply them by alpha a second time.
            reinterpret_cast<QRgb *>(picture.scanLine(int(y)))[x] = colour;
        }
    }
    return picture;
}

// Meant for 16-bit variants, whose samples fit quint16 unchanged. Grey without alpha is expected
// as Grayscale16; everything else as RGBA64, with the grey level repeated and a missing alpha
// opaque.
QImage expectedDeepPicture(const Variant &variant)
{
    const bool grey = variant.colourChannels() == 1 && variant.alpha == Alpha::None;
    QImage picture(int(Width), int(Height), grey ? QImage::Format_Grayscale16 : QImage::Format_RGBA64);
    for (uint32_t y = 0; y < Height; ++y) {
        for (uint32_t x = 0; x < Width; ++x) {
            const auto sample = [&](int index) { return quint16(storedSample(variant, x, y, index)); };
            if (grey)
                reinterpret_cast<quint16 *>(picture.scanLine(int(y)))[x] = sample(0);
            else if (variant.colourChannels() == 1)
                picture.setPixelColor(int(x), int(y), QColor::fromRgba64(sample(0), sample(0), sample(0), sample(1)));
            else
                picture.setPixelColor(int(x), int(y),
                                      QColor::fromRgba64(sample(0), sample(1), sample(2),
                                                         variant.alpha == Alpha::None ? 65535 : sample(3)));
        }
    }
    return picture;
}

// ---- Fixtures written with libtiff ----

void putSample(std::vector<uint8_t> &buffer, int64_t index, uint32_t value, int bits)
{
    // Wide samples go in the machine's own byte order. libtiff swaps them when the file's order is
    // the other one.
    if (bits == 16) {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(buffer.data() + index * 2, &narrow, 2);
        return;
    }
    if (bits == 32) {
        std::memcpy(buffer.data() + index * 4, &value, 4);
        return;
    }
    // Smaller samples are packed from the high bits down. At 4 bits, index 4 starts at bit 16 and
    // is shifted by 4 into the upper half of byte 2; index 5 is shifted by 0 into the lower half.
    // The bits are added with OR, so the buffer must start out as zeros.
    const int64_t bit = index * bits;
    buffer[size_t(bit / 8)] |= uint8_t(value << (8 - bits - bit % 8));
}

bool writePixels(TIFF *tiff, const Variant &variant)
{
    const int samples = variant.samplesPerPixel();
    // Of plane and sample one is always 0: separate planes write one sample per block, interleaved
    // files write all samples in plane 0. Their sum is therefore the sample's index in both cases.
    const int planes = variant.separatePlanes ? samples : 1, inPlane = variant.separatePlanes ? 1 : samples;
    const uint32_t across = variant.tiled ? TileSide : Width, down = variant.tiled ? TileSide : 1;
    // Rounded up to whole bytes: 37 one-bit samples need 5. The index passed to putSample() knows
    // no padding between the rows of a tile, which works because 16 samples fill whole bytes at
    // any depth used.
    const int64_t rowBytes = (int64_t(across) * inPlane * variant.bits + 7) / 8;
    // Planes form the outer loop because scanlines of separate planes are written one plane after
    // the other.
    for (int plane = 0; plane < planes; ++plane) {
        for (uint32_t top = 0; top < Height; top += down) {
            for (uint32_t left = 0; left < Width; left += across) {
                // The parts of edge tiles outside the picture repeat its last row and column.
                std::vector<uint8_t> block(size_t(rowBytes * down));
                for (uint32_t row = 0; row < down; ++row)
                    for (uint32_t column = 0; column < across; ++column)
                        for (int sample = 0; sample < inPlane; ++sample)
                            putSample(block, int64_t(row) * across * inPlane + column * inPlane + sample,
                                      storedSample(variant, std::min(left + column, Width - 1),
                                                   std::min(top + row, Height - 1), plane + sample),
                                      variant.bits);
                const int written = variant.tiled
                    ? int(TIFFWriteTile(tiff, block.data(), left, top, 0, uint16_t(plane)))
                    : TIFFWriteScanline(tiff, block.data(), top, uint16_t(plane));
                if (written < 0)
                    return false;
            }
        }
    }
    return true;
}

const QByteArray Icc("a colour profile, byte for byte", 31);
const QByteArray Xmp("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>");
// The length is given because the data contains zero bytes. The literal is split before "Cat"
// because C and a are hex digits and would otherwise be read as part of the \x03 escape.
const QByteArray Iptc("\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x05\x00\x03"
                      "Cat",
                      15);
const char *const ExifTaken = "2024:06:07 10:11:12";
// setMetadata() writes this list and variantOf() reads it back, so a tag added here is both stored
// and compared.
const std::vector<std::pair<uint32_t, const char *>> Texts = {
    {TIFFTAG_IMAGEDESCRIPTION, "The cat"},
    {TIFFTAG_MAKE, "Camera maker"},
    {TIFFTAG_MODEL, "Model 7"},
    {TIFFTAG_SOFTWARE, "Scanner app"},
    {TIFFTAG_DATETIME, "2024:06:07 10:11:12"},
    {TIFFTAG_ARTIST, "A. Painter"},
    {TIFFTAG_COPYRIGHT, "(c) A. Painter"},
    {TIFFTAG_HOSTCOMPUTER, "host"},
    {TIFFTAG_DOCUMENTNAME, "cat.tif"},
    {TIFFTAG_PAGENAME, "front"},
};

bool setMetadata(TIFF *tiff)
{
    bool ok = true;
    for (const auto &[tag, text] : Texts)
        ok = ok && TIFFSetField(tiff, tag, text);
    // The two resolutions differ so that an exchange of them shows. The EXIF and GPS offsets are
    // placeholders that give both tags an entry in the main directory; writeExifAndGps() sets the
    // real offsets once it knows them.
    return ok && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.5) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.25)
        && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER)
        && TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(Icc.size()), Icc.constData())
        && TIFFSetField(tiff, TIFFTAG_XMLPACKET, uint32_t(Xmp.size()), Xmp.constData())
        && TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, uint32_t(Iptc.size()), Iptc.constData())
        && TIFFSetField(tiff, TIFFTAG_EXIFIFD, uint64_t(0)) && TIFFSetField(tiff, TIFFTAG_GPSIFD, uint64_t(0));
}

// Writing a custom directory keeps its values, and creating the next one would drop them
// without freeing them.
bool writeCustomDirectory(TIFF *tiff, uint64_t *offset)
{
    const bool written = TIFFWriteCustomDirectory(tiff, offset) == 1;
    TIFFFreeDirectory(tiff);
    return written;
}

// The order is forced by libtiff holding one current directory. The main directory is written
// before the EXIF one replaces it in memory, each custom directory yields its offset when written,
// and directory 0 is then loaded again to receive both offsets. Closing the file writes that
// change. The create calls return 0 on success, unlike the others.
bool writeExifAndGps(TIFF *tiff)
{
    const uint16_t iso[] = {200};
    const uint8_t gpsVersion[] = {2, 2, 0, 0};
    const double latitude[] = {52, 31, 12.5};
    uint64_t exifAt = 0, gpsAt = 0;
    return TIFFWriteDirectory(tiff) && TIFFCreateEXIFDirectory(tiff) == 0
        && TIFFSetField(tiff, EXIFTAG_EXPOSURETIME, 0.01) && TIFFSetField(tiff, EXIFTAG_DATETIMEORIGINAL, ExifTaken)
        && TIFFSetField(tiff, EXIFTAG_ISOSPEEDRATINGS, 1, iso) && TIFFSetField(tiff, EXIFTAG_PIXELXDIMENSION, Width)
        && TIFFSetField(tiff, EXIFTAG_PIXELYDIMENSION, Height) && writeCustomDirectory(tiff, &exifAt)
        && TIFFCreateGPSDirectory(tiff) == 0 && TIFFSetField(tiff, GPSTAG_VERSIONID, gpsVersion)
        && TIFFSetField(tiff, GPSTAG_LATITUDEREF, "N") && TIFFSetField(tiff, GPSTAG_LATITUDE, latitude)
        && writeCustomDirectory(tiff, &gpsAt) && TIFFSetDirectory(tiff, 0)
        && TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifAt) && TIFFSetField(tiff, TIFFTAG_GPSIFD, gpsAt);
}

// Used for the first page and for each later one. The compression is set before the predictor,
// WebP and JPEG tags, because libtiff knows those only once their codec is in place.
bool setLayout(TIFF *tiff, const Variant &variant)
{
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, Width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, Height)
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, int(variant.bits))
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, variant.samplesPerPixel())
        && TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, int(variant.sampleFormat))
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, int(variant.compression))
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, int(variant.photometric))
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                        variant.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, int(variant.orientation));
    ok = ok
        && (variant.tiled
                ? TIFFSetField(tiff, TIFFTAG_TILEWIDTH, TileSide) && TIFFSetField(tiff, TIFFTAG_TILELENGTH, TileSide)
                : TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, variant.lossless() ? RowsPerStrip : JpegRowsPerStrip));
    if (variant.predictor != PREDICTOR_NONE)
        ok = ok && TIFFSetField(tiff, TIFFTAG_PREDICTOR, int(variant.predictor));
    if (variant.alpha != Alpha::None) {
        const uint16_t kind = variant.alpha == Alpha::Associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (variant.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red, green, blue;
        for (uint32_t i = 0; i <= variant.largest(); ++i) {
            // Colour maps hold 16-bit values, and the factor 257 spreads a byte over the full
            // range: 255 becomes 65535.
            red.push_back(uint16_t(qRed(paletteColour(i)) * 257));
            green.push_back(uint16_t(qGreen(paletteColour(i)) * 257));
            blue.push_back(uint16_t(qBlue(paletteColour(i)) * 257));
        }
        ok = ok && TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // libtiff's WebP codec is lossy unless told otherwise.
    if (variant.compression == COMPRESSION_WEBP)
        ok = ok && TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
    // With the RGB colour mode libtiff takes RGB samples and converts them to YCbCr itself, so
    // storedSample() can speak of red, green and blue here too.
    if (variant.compression == COMPRESSION_JPEG)
        ok = ok && TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90)
            && (variant.photometric != PHOTOMETRIC_YCBCR
                || TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB));
    return ok;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture: one directory a page, the extra ones of the given subfile types.
QByteArray tiffFile(const Variant &variant, const std::vector<uint32_t> &laterSubfileTypes = {})
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fixture.tif"));
    // The mode is "w", then "8" for BigTIFF, then the byte order, for example "w8b".
    const std::string mode = std::string("w") + (variant.bigTiff ? "8" : "") + (variant.bigEndian ? "b" : "l");
    TIFF *tiff = TIFFOpen(path.toLocal8Bit().constData(), mode.c_str());
    // Tags come before the pixels, since libtiff fixes the layout when the first data is written.
    // The EXIF and GPS directories come after them, because they need the main directory finished.
    // Each step runs only if the one before it succeeded.
    bool ok = tiff && setLayout(tiff, variant) && (!variant.metadata || setMetadata(tiff)) && writePixels(tiff, variant)
        && (!variant.metadata || writeExifAndGps(tiff));
    // Each round first writes the directory in hand, which starts a fresh one whose tags must all
    // be set again.
    for (const uint32_t subfileType : laterSubfileTypes)
        ok = ok && TIFFWriteDirectory(tiff) && TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subfileType)
            && setLayout(tiff, variant) && writePixels(tiff, variant);
    // Closing writes out the last directory, so the file can be read back only after this.
    if (tiff)
        TIFFClose(tiff);
    EXPECT_TRUE(ok) << "the fixture could not be written";
    return readAll(path);
}

// ---- What a file holds, read back with libtiff ----

struct OpenedTiff
{
    // libtiff opens the file by its path, so the bytes go through a temporary file. If anything
    // fails tiff stays null, which callers check before use.
    explicit OpenedTiff(const QByteArray &bytes)
    {
        QFile file(folder.filePath(QStringLiteral("read.tif")));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
            file.close();
            // The "c" stops libtiff from presenting one large uncompressed strip as several small
            // ones, so strip counts and sizes are those of the file.
            tiff = TIFFOpen(file.fileName().toLocal8Bit().constData(), "rc");
        }
    }
    // The handle is closed here, before the members go and the folder is deleted with the file in
    // it.
    ~OpenedTiff()
    {
        if (tiff)
            TIFFClose(tiff);
    }
    QTemporaryDir folder;
    TIFF *tiff = nullptr;
};

// T must be the very type libtiff stores for the tag: the value comes back through a variable
// argument list, where the compiler cannot check it.
template<typename T> std::optional<T> field(TIFF *tiff, uint32_t tag)
{
    T value{};
    if (TIFFGetField(tiff, tag, &value) != 1)
        return std::nullopt;
    return value;
}

// libtiff owns the data it points to, so the bytes are copied and stay valid after the file is
// closed or another directory is read.
QByteArray blob(TIFF *tiff, uint32_t tag)
{
    uint32_t count = 0;
    const void *data = nullptr;
    return TIFFGetField(tiff, tag, &count, &data) == 1 ? QByteArray(static_cast<const char *>(data), count)
                                                       : QByteArray();
}

// The variant and the tags carried over, as one comparable text.
std::string variantOf(TIFF *tiff)
{
    // Two files are compared by comparing these texts, so a failed test prints the tag that
    // differs. Orientation, size and XMP are left out, because the caller checks them by
    // themselves.
    std::string out;
    const auto add = [&](const char *name, auto value) {
        out += std::string(name) + "=" + (value ? std::to_string(*value) : std::string("none")) + " ";
    };
    for (const auto &[name, tag] : {std::pair{"compression", TIFFTAG_COMPRESSION},
                                    {"predictor", TIFFTAG_PREDICTOR},
                                    {"photometric", TIFFTAG_PHOTOMETRIC},
                                    {"bits", TIFFTAG_BITSPERSAMPLE},
                                    {"samples", TIFFTAG_SAMPLESPERPIXEL},
                                    {"planar", TIFFTAG_PLANARCONFIG},
                                    {"fillOrder", TIFFTAG_FILLORDER},
                                    {"resolutionUnit", TIFFTAG_RESOLUTIONUNIT}})
        add(name, field<uint16_t>(tiff, tag));
    // Tiled files have no strips, so this becomes "none" for them and the tile size below tells
    // the layout.
    add("rowsPerStrip", TIFFIsTiled(tiff) ? std::nullopt : field<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP));
    add("tileWidth", field<uint32_t>(tiff, TIFFTAG_TILEWIDTH));
    add("tileLength", field<uint32_t>(tiff, TIFFTAG_TILELENGTH));
    add("xResolution", field<float>(tiff, TIFFTAG_XRESOLUTION));
    add("yResolution", field<float>(tiff, TIFFTAG_YRESOLUTION));
    out += "bigTiff=" + std::to_string(TIFFIsBigTIFF(tiff)) + " bigEndian=" + std::to_string(TIFFIsBigEndian(tiff));
    uint16_t extraCount = 0;
    const uint16_t *extras = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) == 1 && extraCount > 0)
        out += " extraSample=" + std::to_string(extras[0]);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The map has one entry for each index, 16 of them at 4 bits, and is printed whole.
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 1)
        for (int i = 0; i < 1 << *field<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE); ++i)
            out += " " + std::to_string(red[i]) + "/" + std::to_string(green[i]) + "/" + std::to_string(blue[i]);
    for (const auto &[tag, text] : Texts) {
        const char *value = nullptr;
        if (TIFFGetField(tiff, tag, &value) == 1)
            out += " tag" + std::to_string(tag) + "=" + value;
    }
    // Binary blocks are written as hex so that zero bytes survive in the text. The JPEG tables are
    // among them, which shows whether the file kept its quantisation.
    out += " icc=" + blob(tiff, TIFFTAG_ICCPROFILE).toHex().toStdString();
    out += " iptc=" + blob(tiff, TIFFTAG_RICHTIFFIPTC).toHex().toStdString();
    out += " jpegTables=" + blob(tiff, TIFFTAG_JPEGTABLES).toHex().toStdString();
    return out;
}

// Every strip or tile decoded, in file order: equal for two files of one layout exactly
// when their stored samples are equal.
QByteArray storedSamples(TIFF *tiff)
{
    QByteArray all;
    const bool tiled = TIFFIsTiled(tiff);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const tmsize_t size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    for (uint32_t i = 0; i < count; ++i) {
        QByteArray block(size, '\0');
        const tmsize_t read = tiled ? TIFFReadEncodedTile(tiff, i, block.data(), size)
                                    : TIFFReadEncodedStrip(tiff, i, block.data(), size);
        EXPECT_GT(read, 0) << "block " << i;
        // A block can hold less than the full size: the last strip of an 8-bit RGB fixture has 4
        // rows of 111 bytes, 444 of 555.
        all += block.left(read);
    }
    return all;
}

::testing::AssertionResult sameDeepPixels(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return ::testing::AssertionFailure()
            << "size or format differs: " << actual.format() << " and " << expected.format();
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // Going through QColor keeps sixteen bits a channel and serves Grayscale16 and RGBA64
            // alike.
            const QRgba64 a = actual.pixelColor(x, y).rgba64(), e = expected.pixelColor(x, y).rgba64();
            if (a != e)
                return ::testing::AssertionFailure()
                    << "first difference at (" << x << ", " << y << "): got " << a.red() << "/" << a.green() << "/"
                    << a.blue() << "/" << a.alpha() << ", expected " << e.red() << "/" << e.green() << "/" << e.blue()
                    << "/" << e.alpha();
        }
    return ::testing::AssertionSuccess();
}

// Turns the stored picture as a reader should, so 37 x 29 becomes 29 x 37. Only orientation 6 is
// handled and others come back unturned; a table row with another orientation needs a case here.
QImage upright(const QImage &picture, uint16_t orientation)
{
    return orientation == ORIENTATION_RIGHTTOP ? picture.transformed(QTransform().rotate(90)) : picture;
}

// ---- The table ----

struct Row
{
    // This becomes the end of the test's name, so it must be unique within its table and use only
    // characters GoogleTest accepts there.
    const char *name;
    Variant variant;
};

// Starts from the defaults and lets a lambda change them, which keeps each row to the fields that
// set it apart. The lambda cannot capture anything, as it is passed as a plain function pointer.
Variant with(void (*change)(Variant &))
{
    Variant variant;
    change(variant);
    return variant;
}

// Every row here runs through three tests: reading, OK at value zero and OK at another value. They
// compare exactly, so a variant that loses anything belongs in JpegRows.
const Row LosslessRows[] = {
    {"Grey1Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISBLACK, v.bits = 1; })},
    {"Grey8Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISBLACK; })},
    {"Grey16Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISBLACK, v.bits = 16; })},
    {"MinIsWhite4Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISWHITE, v.bits = 4; })},
    {"Rgb8Bit", with([](Variant &) {})},
    {"Rgb16BitBigEndian", with([](Variant &v) { v.bits = 16, v.bigEndian = true; })},
    {"RgbaUnassociated8Bit", with([](Variant &v) { v.alpha = Alpha::Unassociated; })},
    {"RgbaUnassociated16Bit", with([](Variant &v) { v.alpha = Alpha::Unassociated, v.bits = 16; })},
    {"RgbaAssociated8Bit", with([](Variant &v) { v.alpha = Alpha::Associated; })},
    {"GreyWithAlpha8Bit",
     with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISBLACK, v.alpha = Alpha::Unassociated; })},
    {"Palette8Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_PALETTE; })},
    {"Palette4BitPackBits",
     with([](Variant &v) { v.photometric = PHOTOMETRIC_PALETTE, v.bits = 4, v.compression = COMPRESSION_PACKBITS; })},
    {"Lzw", with([](Variant &v) { v.compression = COMPRESSION_LZW; })},
    {"LzwPredictor16Bit",
     with([](Variant &v) { v.compression = COMPRESSION_LZW, v.predictor = PREDICTOR_HORIZONTAL, v.bits = 16; })},
    {"AdobeDeflatePredictor",
     with([](Variant &v) { v.compression = COMPRESSION_ADOBE_DEFLATE, v.predictor = PREDICTOR_HORIZONTAL; })},
    {"OldDeflate", with([](Variant &v) { v.compression = COMPRESSION_DEFLATE; })},
    {"PackBits", with([](Variant &v) { v.compression = COMPRESSION_PACKBITS; })},
    // libtiff's WebP codec leaves the colours under full transparency to libwebp, which
    // does not keep them: the row is opaque.
    {"LosslessWebP", with([](Variant &v) { v.compression = COMPRESSION_WEBP; })},
    {"TiledRgba",
     with([](Variant &v) { v.tiled = true, v.alpha = Alpha::Unassociated, v.compression = COMPRESSION_LZW; })},
    {"PlanarSeparateStrips", with([](Variant &v) { v.separatePlanes = true, v.alpha = Alpha::Unassociated; })},
    {"PlanarSeparateTiles16Bit", with([](Variant &v) { v.separatePlanes = true, v.tiled = true, v.bits = 16; })},
    {"BigTiff", with([](Variant &v) { v.bigTiff = true, v.compression = COMPRESSION_ADOBE_DEFLATE; })},
    {"BigTiffBigEndianTiled", with([](Variant &v) { v.bigTiff = true, v.bigEndian = true, v.tiled = true; })},
    {"TagsResolutionIccXmpIptcExifGps", with([](Variant &v) { v.metadata = true, v.compression = COMPRESSION_LZW; })},
    {"Orientation6", with([](Variant &v) { v.orientation = ORIENTATION_RIGHTTOP; })},
    {"Orientation6Rgba16Bit",
     with([](Variant &v) { v.orientation = ORIENTATION_RIGHTTOP, v.bits = 16, v.alpha = Alpha::Unassociated; })},
};

const Row JpegRows[] = {
    {"JpegYCbCr",
     with([](Variant &v) { v.compression = COMPRESSION_JPEG, v.photometric = PHOTOMETRIC_YCBCR, v.tiled = true; })},
    {"JpegGreyStrips",
     with([](Variant &v) { v.compression = COMPRESSION_JPEG, v.photometric = PHOTOMETRIC_MINISBLACK; })},
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

class TiffVariant : public ::testing::TestWithParam<Row>
{ };

TEST_P(TiffVariant, ReadsThePixelsTheFileHolds)
{
    const Variant &variant = GetParam().variant;
    const Picture picture = codecFor(PictureFormat::Tiff).decode(tiffFile(variant));

    EXPECT_EQ(picture.kind.fileFormat, PictureFormat::Tiff);
    // Sixteen-bit files are checked twice: the deep picture against the stored samples, and the
    // working image against that deep picture brought down to its own format.
    if (variant.bits == 16) {
        EXPECT_TRUE(sameDeepPixels(picture.deep, upright(expectedDeepPicture(variant), variant.orientation)));
        EXPECT_TRUE(samePixels(picture.image, picture.deep.convertToFormat(picture.image.format())));
        return;
    }
    EXPECT_TRUE(picture.deep.isNull());
    const QImage expected = upright(expectedPicture(variant), variant.orientation);
    // A ratio of 45 dB allows a mean squared error of about 2, which is a typical deviation of
    // less than one and a half levels of 255.
    if (!variant.lossless())
        EXPECT_GE(psnr(picture.image, expected), 45.0);
    else if (variant.alpha == Alpha::Associated) // compared as stored, premultiplied
        EXPECT_TRUE(picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected);
    else
        EXPECT_TRUE(samePixels(picture.image, expected));
}

TEST_P(TiffVariant, OkAtValueZeroWritesTheSameVariantAndPixelsBack)
{
    const Variant &variant = GetParam().variant;
    const QByteArray original = tiffFile(variant);
    const QByteArray saved = savedAfterOk(original, 0);

    ASSERT_EQ(sniffPictureFormat(saved), PictureFormat::Tiff);
    const OpenedTiff before(original), after(saved);
    ASSERT_TRUE(before.tiff && after.tiff);
    EXPECT_EQ(TIFFNumberOfDirectories(after.tiff), 1u);
    // The pixels are written upright, so the orientation has to be reset; left at 6 it would turn
    // the picture a second time.
    EXPECT_EQ(field<uint16_t>(after.tiff, TIFFTAG_ORIENTATION), std::optional<uint16_t>(ORIENTATION_TOPLEFT));
    // The packet is compared with what xmpForResult() makes of the original one, as the save
    // passes it through that function.
    EXPECT_EQ(blob(after.tiff, TIFFTAG_XMLPACKET), xmpForResult(blob(before.tiff, TIFFTAG_XMLPACKET)));
    // A turned picture has its sides exchanged, so its strips cannot match the original's. Only
    // the new width and the pixels as a reader sees them are compared.
    if (variant.orientation != ORIENTATION_TOPLEFT) {
        EXPECT_EQ(field<uint32_t>(after.tiff, TIFFTAG_IMAGEWIDTH), std::optional<uint32_t>(Height));
        EXPECT_TRUE(samePixels(decodedPixels(saved), decodedPixels(original)));
        return;
    }
    EXPECT_EQ(variantOf(after.tiff), variantOf(before.tiff));
    // The samples are compared after decompression, so the compressor may produce other bytes as
    // long as they decode to the same values.
    if (variant.lossless())
        EXPECT_TRUE(storedSamples(after.tiff) == storedSamples(before.tiff));
    else
        EXPECT_GE(psnr(decodedPixels(saved), decodedPixels(original)), 45.0);
}

// A class of its own, because a TEST_P runs for every table attached to its class: on TiffVariant
// the exact comparison below would run for the JPEG rows too.
class LosslessTiffVariant : public TiffVariant
{ };

TEST_P(LosslessTiffVariant, OkAtAnotherValueWritesTheSwirl)
{
    const Variant &variant = GetParam().variant;
    const QByteArray original = tiffFile(variant);
    const QImage swirled = decodedPixels(savedAfterOk(original, OtherValue));
    // The expected swirl is computed from the pixels the original decodes to, so this test is
    // about the twist and the write and not about the first read.
    EXPECT_TRUE(samePixels(swirled, literalSwirl(decodedPixels(original), OtherValue)));
}

const auto rowName = [](const auto &info) { return std::string(info.param.name); };
// The first argument is a prefix that keeps the two tables of TiffVariant apart, giving names such
// as Lossless/TiffVariant.ReadsThePixelsTheFileHolds/Grey1Bit.
INSTANTIATE_TEST_SUITE_P(Lossless, TiffVariant, ::testing::ValuesIn(LosslessRows), rowName);
INSTANTIATE_TEST_SUITE_P(Lossy, TiffVariant, ::testing::ValuesIn(JpegRows), rowName);
INSTANTIATE_TEST_SUITE_P(Lossless, LosslessTiffVariant, ::testing::ValuesIn(LosslessRows), rowName);

// ---- Deep samples the working picture no longer shows ----

// The working picture with a band of rows painted over, each pixel in the inverse of
// its own colour, which its deep pixel can never round to; the deep pixels beside it are
// left as they were, and those of the band become the painted colours widened.
struct PaintedBand
{
    // Only the eight-bit image is painted; the deep picture keeps the old samples and so
    // contradicts it inside the band.
    Picture picture;
    // The sixteen-bit samples the saved file is expected to hold.
    QImage writtenDeep;
};

PaintedBand paintedBand(const Picture &read, int firstRow, int rows)
{
    PaintedBand band{read, read.deep.copy()};
    band.picture.image = read.image.copy();
    for (int y = firstRow; y < firstRow + rows; ++y) {
        auto *colours = reinterpret_cast<QRgb *>(band.picture.image.scanLine(y));
        for (int x = 0; x < band.picture.image.width(); ++x) {
            // This flips red, green and blue and leaves alpha alone. A byte v becomes 255 - v,
            // which never equals v because 255 is odd: 0x20 becomes 0xDF.
            colours[x] ^= 0x00FFFFFF;
            // Both branches widen the painted byte to the full sixteen-bit range, so 223 becomes
            // 57311.
            if (band.writtenDeep.format() == QImage::Format_Grayscale16)
                reinterpret_cast<quint16 *>(band.writtenDeep.scanLine(y))[x] = quint16(qRed(colours[x]) * 257);
            else
                reinterpret_cast<QRgba64 *>(band.writtenDeep.scanLine(y))[x] = QRgba64::fromArgb32(colours[x]);
        }
    }
    return band;
}

class DeepTiffVariant : public ::testing::TestWithParam<Row>
{ };

// Sixteen-bit TIFFs were once written from their deep samples whole: pixels the working
// picture had changed came back as they were before, so the file contradicted it.
TEST_P(DeepTiffVariant, DeepSamplesThatContradictTheWorkingColourAreNotWritten)
{
    const PictureCodec &tiff = codecFor(PictureFormat::Tiff);
    const Picture read = tiff.decode(tiffFile(GetParam().variant));
    // Without deep samples there would be nothing to contradict, and the comparison below would
    // prove nothing.
    ASSERT_FALSE(read.deep.isNull());
    const PaintedBand band = paintedBand(read, 10, 5);

    // The codec is called directly and not through savedAfterOk(), so that the contradiction
    // reaches the encoder exactly as it was built here.
    const Picture reread = tiff.decode(tiff.encode(band.picture));

    EXPECT_TRUE(samePixels(reread.image, band.picture.image));
    EXPECT_TRUE(sameDeepPixels(reread.deep, band.writtenDeep));
}

const Row DeepRows[] = {
    {"Grey16Bit", with([](Variant &v) { v.photometric = PHOTOMETRIC_MINISBLACK, v.bits = 16; })},
    {"Rgb16Bit", with([](Variant &v) { v.bits = 16; })},
    {"RgbaUnassociated16Bit", with([](Variant &v) { v.alpha = Alpha::Unassociated, v.bits = 16; })},
};
INSTANTIATE_TEST_SUITE_P(Deep, DeepTiffVariant, ::testing::ValuesIn(DeepRows), rowName);

// ---- The EXIF and GPS directories ----

TEST(TiffExif, TheDirectoriesComeBackWithTheResultsSize)
{
    Variant variant;
    variant.metadata = true;
    // Orientation 6 exchanges the sides, so the EXIF dimensions must be rewritten; an upright
    // picture could not show whether they were.
    variant.orientation = ORIENTATION_RIGHTTOP;
    const OpenedTiff after(savedAfterOk(tiffFile(variant), 0));
    ASSERT_TRUE(after.tiff);
    // Both offsets are read now, because reading the EXIF directory replaces the main one and the
    // tags would no longer be found.
    const auto exifAt = field<uint64_t>(after.tiff, TIFFTAG_EXIFIFD),
               gpsAt = field<uint64_t>(after.tiff, TIFFTAG_GPSIFD);
    ASSERT_TRUE(exifAt && gpsAt);

    ASSERT_TRUE(TIFFReadEXIFDirectory(after.tiff, *exifAt));
    EXPECT_EQ(field<uint32_t>(after.tiff, EXIFTAG_PIXELXDIMENSION), std::optional<uint32_t>(Height));
    EXPECT_EQ(field<uint32_t>(after.tiff, EXIFTAG_PIXELYDIMENSION), std::optional<uint32_t>(Width));
    // Exposure time is stored as a fraction and read as a float, so it is compared with a
    // tolerance.
    EXPECT_NEAR(field<float>(after.tiff, EXIFTAG_EXPOSURETIME).value_or(0), 0.01, 1e-6);
    const char *taken = nullptr;
    ASSERT_TRUE(TIFFGetField(after.tiff, EXIFTAG_DATETIMEORIGINAL, &taken));
    EXPECT_STREQ(taken, ExifTaken);
    uint16_t isoCount = 0;
    const uint16_t *iso = nullptr;
    ASSERT_TRUE(TIFFGetField(after.tiff, EXIFTAG_ISOSPEEDRATINGS, &isoCount, &iso));
    ASSERT_EQ(isoCount, 1);
    EXPECT_EQ(iso[0], 200);

    // This replaces the EXIF directory in memory, so pointers obtained from it, such as iso, must
    // not be used from here on.
    ASSERT_TRUE(TIFFReadGPSDirectory(after.tiff, *gpsAt));
    const char *reference = nullptr;
    const double *latitude = nullptr;
    ASSERT_TRUE(TIFFGetField(after.tiff, GPSTAG_LATITUDEREF, &reference));
    EXPECT_STREQ(reference, "N");
    ASSERT_TRUE(TIFFGetField(after.tiff, GPSTAG_LATITUDE, &latitude));
    // The third number is the seconds, the only one of the three with a fraction, which would be
    // lost if the values were stored as whole numbers.
    EXPECT_DOUBLE_EQ(latitude[2], 12.5);
}

// ---- Files refused ----

struct Refusal
{
    const char *name;
    Variant variant;
    // The subfile types of the pages after the first, as tiffFile() takes them; 0 is an ordinary
    // page.
    std::vector<uint32_t> laterSubfileTypes;
    DecodeProblem problem;
    // How many pictures the failure should report, reduced copies not counted; 0 where the file is
    // refused for another reason.
    int pictureCount;
};

// In the second row four directories hold three pictures: the first page, two ordinary ones and a
// reduced copy that does not count.
const Refusal Refusals[] = {
    {"TwoPages", Variant{}, {0}, DecodeProblem::SeveralPictures, 2},
    {"ThreePagesAndAReducedCopy", Variant{}, {0, FILETYPE_REDUCEDIMAGE, 0}, DecodeProblem::SeveralPictures, 3},
    {"Cmyk", with([](Variant &v) { v.photometric = PHOTOMETRIC_SEPARATED; }), {}, DecodeProblem::UnsupportedVariant, 0},
    {"FloatSamples",
     with([](Variant &v) { v.sampleFormat = SAMPLEFORMAT_IEEEFP, v.bits = 32; }),
     {},
     DecodeProblem::UnsupportedVariant,
     0},
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class RefusedTiff : public ::testing::TestWithParam<Refusal>
{ };

TEST_P(RefusedTiff, IsRefusedForWhatItIs)
{
    const Refusal &refusal = GetParam();
    const QByteArray file = tiffFile(refusal.variant, refusal.laterSubfileTypes);
    try {
        codecFor(PictureFormat::Tiff).decode(file);
        // Reached only when decode() returns. Without this line a file that is read after all
        // would pass the test unnoticed.
        ADD_FAILURE() << "the file was read";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.problem(), refusal.problem);
        EXPECT_EQ(failure.pictureCount(), refusal.pictureCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedTiff, ::testing::ValuesIn(Refusals),
                         [](const auto &info) { return std::string(info.param.name); });

// libjpeg fills in a strip whose data ends early and only warns; the file is damaged.
TEST(TiffDamage, AJpegStripThatEndsEarlyIsDamaged)
{
    Variant variant;
    variant.compression = COMPRESSION_JPEG;
    variant.photometric = PHOTOMETRIC_YCBCR;
    QByteArray file = tiffFile(variant);
    uint64_t offset = 0, length = 0;
    {
        const OpenedTiff opened(file);
        ASSERT_TRUE(opened.tiff);
        // The fixture is in strips, so index 0 is the first strip and the offset counts from the
        // start of the file.
        offset = TIFFGetStrileOffset(opened.tiff, 0);
        length = TIFFGetStrileByteCount(opened.tiff, 0);
    }
    ASSERT_GT(length, 8u);
    const qsizetype kept = qsizetype(length / 2);
    // The second half of the strip is overwritten and not removed, so the file keeps its length
    // and its directory still points to the right places. Of 101 bytes, 50 stay and 51 become
    // zero.
    file.replace(qsizetype(offset) + kept, qsizetype(length) - kept, QByteArray(qsizetype(length) - kept, '\0'));
    try {
        codecFor(PictureFormat::Tiff).decode(file);
        ADD_FAILURE() << "the file was read";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.problem(), DecodeProblem::Damaged);
    }
}

// Wider than Vorlix takes: refused on the header's word, before its pixels are read.
TEST(TiffSize, AHeaderBeyondTheLimitsIsTooLarge)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.tif"));
    // One pixel over the limit in width and a single row high, so the fixture stays small and only
    // the declared width can be the reason for refusal.
    constexpr uint32_t wide = MaxPictureSide + 1;
    TIFF *tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(tiff);
    std::vector<uint8_t> row(wide);
    const bool written = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, wide) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1)
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8)
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) && TIFFWriteScanline(tiff, row.data(), 0, 0) == 1;
    // The file is closed before the assertion, which would otherwise leave the test with the
    // handle open and the directory unwritten.
    TIFFClose(tiff);
    ASSERT_TRUE(written);
    try {
        codecFor(PictureFormat::Tiff).decode(readAll(path));
        ADD_FAILURE() << "the file was read";
    } catch (const DecodeFailure &failure) {
        EXPECT_EQ(failure.problem(), DecodeProblem::TooLarge);
        EXPECT_EQ(failure.declaredSize(), QSize(int(wide), 1));
    }
}

// A reduced-resolution copy is not a picture of its own; it would show the picture
// unswirled, so it is not written back.
TEST(TiffPages, AReducedCopyBesideThePictureIsLeftOut)
{
    // Both directories have the same size and samples; the subfile type alone marks the second as
    // a copy.
    const QByteArray original = tiffFile(Variant{}, {FILETYPE_REDUCEDIMAGE});
    const OpenedTiff after(savedAfterOk(original, 0));
    ASSERT_TRUE(after.tiff);
    EXPECT_EQ(TIFFNumberOfDirectories(after.tiff), 1u);
    EXPECT_TRUE(samePixels(decodedPixels(original), expectedPicture(Variant{})));
}

// A directory whose "next" offset leads back to itself is one picture, not an endless
// run of them.
TEST(TiffPages, ADirectoryChainThatLoopsBackIsOnePicture)
{
    QByteArray file = tiffFile(Variant{});
    // Reads a number of two or four bytes from the little-endian fixture. The bytes are copied to
    // the start of a zeroed value, so the result is right on a little-endian machine.
    const auto at = [&](qsizetype offset, int bytes) {
        quint32 value = 0;
        std::memcpy(&value, file.constData() + offset, size_t(bytes));
        return value;
    };
    // The offset of the first directory stands at byte 4 of a classic TIFF header.
    const quint32 directory = at(4, 4);
    // A directory is a two-byte count, twelve bytes an entry and then the offset of the next one.
    // With 12 entries at 3300 that offset lies at 3300 + 2 + 144 = 3446.
    const qsizetype next = qsizetype(directory) + 2 + 12 * qsizetype(at(directory, 2));
    ASSERT_LE(next + 4, file.size());
    file.replace(next, 4, QByteArray(reinterpret_cast<const char *>(&directory), 4));

    EXPECT_TRUE(samePixels(decodedPixels(file), expectedPicture(Variant{})));
    const OpenedTiff after(savedAfterOk(file, 0));
    ASSERT_TRUE(after.tiff);
    EXPECT_EQ(TIFFNumberOfDirectories(after.tiff), 1u);
}

// ---- Nothing on standard error ----

class StandardErrorCapture
{
public:
    // The redirection works on the file descriptor, so it also catches what a C library prints.
    // The buffer is flushed first, so that earlier text still goes to the real standard error.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = open(m_folder.filePath(QStringLiteral("stderr")).toLocal8Bit().constData(), O_CREAT | O_RDWR, 0600);
        dup2(m_file, STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    // This ends the capture: the descriptor is put back first, and only then is the file complete
    // enough to read.
    QByteArray written()
    {
        restore();
        return readAll(m_folder.filePath(QStringLiteral("stderr")));
    }

private:
    void restore()
    {
        // A saved descriptor of -1 means that the work is done. It lets the destructor follow
        // written() without closing the descriptors twice.
        if (m_saved < 0)
            return;
        // Text still in the buffer belongs to the capture, so it is pushed out while the
        // descriptor points to the file.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        close(m_file);
        m_saved = -1;
    }
    QTemporaryDir m_folder;
    int m_saved = -1, m_file = -1;
};

TEST(TiffMessages, LibtiffSaysNothingOnStandardError)
{
    Variant cmyk;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    // The fixtures are made before the capture starts, so that only messages from decoding count.
    const QByteArray good = tiffFile(Variant{}), odd = tiffFile(cmyk);
    StandardErrorCapture capture;
    // The cases are a file cut in half, one that ends just after its 8-byte header, a layout that
    // is refused and an intact file. Whether decoding fails does not matter here, only what it
    // prints.
    for (const QByteArray &file : {good.left(good.size() / 2), good.left(12), odd, good}) {
        try {
            codecFor(PictureFormat::Tiff).decode(file);
        } catch (const DecodeFailure &) { }
    }
    EXPECT_EQ(capture.written(), QByteArray());
}

// ---- Associated alpha there and back ----

::testing::AssertionResult comesBackForEveryColour(uint32_t alpha, uint32_t max)
{
    // An associated colour never exceeds its alpha, so these are all the pairs that can occur. At
    // alpha 0 that is the single colour 0.
    for (uint32_t colour = 0; colour <= alpha; ++colour) {
        const uint32_t back = associatedFromStraight(straightFromAssociated(colour, alpha, max), alpha, max);
        if (back != colour)
            return ::testing::AssertionFailure() << colour << " at alpha " << alpha << " came back as " << back;
    }
    return ::testing::AssertionSuccess();
}

TEST(AssociatedAlpha, EveryEightBitPairComesBackExactly)
{
    // That makes 256 * 257 / 2 = 32896 pairs, few enough to try them all.
    for (uint32_t alpha = 0; alpha <= 255; ++alpha)
        ASSERT_TRUE(comesBackForEveryColour(alpha, 255));
}

TEST(AssociatedAlpha, SixteenBitPairsComeBackExactly)
{
    // All pairs would be over two thousand million. Every alpha below 600 is tried, then each
    // 251st up to 65107, then every one to 65535, so both ends of the range are covered fully.
    for (uint32_t alpha = 0; alpha <= 65535; alpha += alpha < 600 || alpha > 64900 ? 1 : 251)
        ASSERT_TRUE(comesBackForEveryColour(alpha, 65535));
}

} // namespace
