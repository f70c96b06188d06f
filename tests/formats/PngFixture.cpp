// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngFixture.h"

#include <QColorSpace>
#include <QRgba64>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <stdexcept>

namespace {

// Builds PNG files in memory with libpng, together with the pixels a reader should get from them,
// and takes PNG files apart again into comparable facts. makePngFixture draws one set of samples
// from the layout, then derives both the expected images and the file's rows from it, so the
// expectation doesn't depend on a decoder. pngFactsOf reads the chunks back through libpng, while
// pngRowFilterTypes walks the file by hand. Failures inside libpng surface as exceptions, and the
// libpng structs are freed before these are passed on.
int channelsOf(int colourType)
{
    // Counts stored samples, not colours: a palette pixel (type 3) is a single index, just as a
    // grey pixel is a single value. The default stands for RGBA, type 6.
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

// Samples that differ from pixel to pixel and channel to channel, over the whole range.
int sampleAt(int x, int y, int channel, int bitDepth)
{
    // Unsigned arithmetic wraps by definition, so the samples are the same on each run and
    // platform. At 8 bits, pixel (1, 0) in channel 0 mixes to 906844735; shifted by 9 and masked
    // with 255 that is 173.
    const quint32 mixed = (quint32(x) * 7919u + quint32(y) * 104729u + quint32(channel) * 1299709u) * 2654435761u;
    return int((mixed >> 9) & ((1u << bitDepth) - 1));
}

// At 8 bits the palette stops at 180 of the 256 possible entries, so indices must be kept below
// this size; lower depths fill it, such as 4 entries at 2 bits.
int paletteSize(int bitDepth)
{
    return bitDepth == 8 ? 180 : 1 << bitDepth;
}

// Serves both the PLTE and tRNS chunks and the expected pixels, which therefore agree. With
// transparency each third entry gets its own alpha: index 0 has 0, index 3 has 87, index 1 stays
// at 255.
QRgb paletteEntry(int index, bool transparency)
{
    const int alpha = transparency && index % 3 == 0 ? (index * 29) % 256 : 255;
    return qRgba((index * 37 + 11) % 256, (index * 91 + 7) % 256, (index * 53 + 200) % 256, alpha);
}

// 16-bit samples are rounded to the nearest step of 257, so 128 becomes 0 and 129 becomes 1. At 1,
// 2, 4 and 8 bits the largest sample divides 255, so the integer division is exact: 10 at 4 bits
// gives 170.
quint8 toEightBits(int sample, int bitDepth)
{
    if (bitDepth == 16)
        return quint8(std::lround(sample / 257.0));
    return quint8(sample * 255 / ((1 << bitDepth) - 1));
}

struct Written
{
    QByteArray bytes;
};

void writeToMemory(png_structp png, png_bytep data, size_t length)
{
    // libpng hands over the file in many pieces, so each call appends. The io pointer is the
    // Written that makePngFixture registered with png_set_write_fn.
    static_cast<Written *>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Memory needs no flushing, but given a null callback libpng would install its default, which
// treats the io pointer as a stdio FILE.
void flushNothing(png_structp)
{ }

// libpng requires that an error handler doesn't return. The exception ends up in the catch blocks
// of makePngFixture and pngFactsOf, which free the structs and rethrow.
[[noreturn]] void throwOnError(png_structp, png_const_charp message)
{
    throw std::runtime_error(message);
}

void ignoreWarning(png_structp, png_const_charp)
{ }

// The pixel samples, row by row, as the file stores them (big-endian, packed below 8 bits).
struct Samples
{
    std::vector<std::vector<int>> rows; // width * channels samples per row
    std::vector<int> transparent; // the tRNS colour for grey and RGB
};

Samples samplesFor(const PngFixtureLayout &layout)
{
    const int channels = channelsOf(layout.colourType);
    Samples samples;
    samples.rows.assign(size_t(layout.height), std::vector<int>(size_t(layout.width * channels)));
    // Palette indices are drawn from 16-bit samples and reduced modulo the palette size, so that
    // none points past the last entry, even at 8 bits with its 180 entries.
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.rows[size_t(y)][size_t(x * channels + c)] = layout.colourType == 3
                    ? sampleAt(x, y, c, 16) % paletteSize(layout.bitDepth)
                    : sampleAt(x, y, c, layout.bitDepth);
    // The transparent colour is that of pixel (0, 0), so the picture needs at least one pixel. It
    // is then copied to x = 0, 5, 10 in row 0 and x = 4, 9 in row 1. Palette pictures carry their
    // transparency in the entries instead.
    if (layout.transparency && layout.colourType != 3) {
        // Every fifth pixel takes the transparent colour, so that it is common.
        samples.transparent.assign(samples.rows[0].begin(), samples.rows[0].begin() + channels);
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x)
                if ((x + y) % 5 == 0)
                    std::copy(samples.transparent.begin(), samples.transparent.end(),
                              samples.rows[size_t(y)].begin() + x * channels);
    }
    return samples;
}

QByteArray packedRow(const std::vector<int> &row, int bitDepth)
{
    QByteArray bytes;
    if (bitDepth == 16) {
        for (const int sample : row)
            bytes.append(char(sample >> 8)).append(char(sample & 0xFF));
        return bytes;
    }
    // The first sample goes into the highest bits of a byte. At 4 bits, samples 10 and 3 are
    // shifted by 4 and 0 and make 0xA3; at 8 bits the shift is 0.
    const int perByte = 8 / bitDepth;
    // The size is rounded up, so three 4-bit samples take two bytes and the unused low half stays
    // zero. The zero fill is needed because the samples are merged with OR.
    bytes.fill('\0', qsizetype((row.size() + size_t(perByte) - 1) / size_t(perByte)));
    for (size_t i = 0; i < row.size(); ++i)
        bytes[qsizetype(i / size_t(perByte))] = char(uchar(bytes[qsizetype(i / size_t(perByte))])
                                                     | (row[i] << (8 - bitDepth * int(i % size_t(perByte) + 1))));
    return bytes;
}

void expectedPixels(const PngFixtureLayout &layout, const Samples &samples, PngFixture &fixture)
{
    const int channels = channelsOf(layout.colourType);
    // Grayscale16 has no alpha channel, so 16-bit grey with a transparent colour needs RGBA64
    // instead, as do the other 16-bit layouts.
    const bool deepGrey = layout.bitDepth == 16 && layout.colourType == 0 && !layout.transparency;
    fixture.pixels = QImage(layout.width, layout.height, QImage::Format_ARGB32);
    if (layout.bitDepth == 16)
        fixture.deep
            = QImage(layout.width, layout.height, deepGrey ? QImage::Format_Grayscale16 : QImage::Format_RGBA64);
    const int opaque = (1 << layout.bitDepth) - 1;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const int *s = samples.rows[size_t(y)].data() + x * channels;
            if (layout.colourType == 3) {
                fixture.pixels.setPixel(x, y, paletteEntry(s[0], layout.transparency));
                continue;
            }
            const bool grey = layout.colourType == 0 || layout.colourType == 4;
            const int r = s[0], g = grey ? s[0] : s[1], b = grey ? s[0] : s[2];
            // The transparent colour is matched on the raw samples, not on the position, because
            // other pixels can have it by chance: in 1-bit grey, each pixel whose sample equals
            // that of (0, 0) is transparent.
            int a = opaque;
            if (layout.colourType == 4 || layout.colourType == 6)
                a = s[channels - 1];
            else if (layout.transparency && std::equal(s, s + channels, samples.transparent.begin()))
                a = 0;
            // ARGB32 is not premultiplied, so a pixel with alpha 0 keeps its colour here and a
            // comparison can still see it.
            fixture.pixels.setPixel(x, y,
                                    qRgba(toEightBits(r, layout.bitDepth), toEightBits(g, layout.bitDepth),
                                          toEightBits(b, layout.bitDepth), toEightBits(a, layout.bitDepth)));
            if (deepGrey)
                reinterpret_cast<quint16 *>(fixture.deep.scanLine(y))[x] = quint16(r);
            else if (layout.bitDepth == 16)
                reinterpret_cast<QRgba64 *>(fixture.deep.scanLine(y))[x]
                    = QRgba64::fromRgba64(quint16(r), quint16(g), quint16(b), quint16(a));
        }
}

void setEveryMetadataChunk(png_structp png, png_infop info)
{
    // These arrays are writable because png_text holds plain char pointers, to which string
    // literals can't be assigned.
    static char title[] = "Title", titleText[] = "A swirl of colours", comment[] = "Comment",
                description[] = "Description", english[] = "en", translated[] = "Beschreibung",
                xmpKey[] = "XML:com.adobe.xmp", none[] = "";
    static QByteArray commentText = QByteArray("Made for the PNG variants table. ").repeated(20);
    static QByteArray descriptionText = QStringLiteral("Ein Bild, gedreht: \u00e4\u00f6\u00fc").toUtf8();
    static QByteArray xmp = fixtureXmp();
    // One text for each way of storing it: plain tEXt, compressed zTXt, compressed iTXt and plain
    // iTXt. The lengths stay zero because png_set_text measures the strings itself, so a text must
    // not contain a zero byte.
    png_text texts[4] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = title;
    texts[0].text = titleText;
    texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[1].key = comment;
    texts[1].text = commentText.data();
    texts[2].compression = PNG_ITXT_COMPRESSION_zTXt;
    texts[2].key = description;
    texts[2].lang = english;
    texts[2].lang_key = translated;
    texts[2].text = descriptionText.data();
    texts[3].compression = PNG_ITXT_COMPRESSION_NONE;
    texts[3].key = xmpKey;
    texts[3].lang = none;
    texts[3].lang_key = none;
    texts[3].text = xmp.data();
    png_set_text(png, info, texts, 4);
    png_set_pHYs(png, info, 3780, 2835, PNG_RESOLUTION_METER); // not square, so a turn shows
    // The fixed-point calls take values times 100000, so this is a gamma of 0.45455, and the white
    // point's x below is 0.3127.
    png_set_gAMA_fixed(png, info, 45455);
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    static const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    png_set_iCCP(png, info, "Display P3", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    static QByteArray exif = fixtureExif();
    png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
}

// Stores the Exif data the way ImageMagick does, as hex digits in a compressed text under this
// keyword, rather than in an eXIf chunk. png_set_text adds to the texts already set, so both forms
// can be in one file.
void setExifTextProfile(png_structp png, png_infop info)
{
    static char key[] = "Raw profile type exif";
    static QByteArray profile = imageMagickExifProfile(fixtureExif());
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = key;
    text.text = profile.data();
    png_set_text(png, info, &text, 1);
}

void setColourAndTimeChunks(png_structp png, png_infop info)
{
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // The fields run from year to second and all differ, so two swapped fields would show.
    png_time time{2001, 2, 3, 4, 5, 6};
    png_set_tIME(png, info, &time);
    // The order is index, red, green, blue, grey, whereas png_color_8 below has red, green, blue,
    // grey, alpha. Grey is 0 in both, so the values describe a colour picture.
    png_color_16 background{0, 10, 20, 30, 0};
    png_color_8 significant{5, 6, 5, 0, 8};
    png_set_bKGD(png, info, &background);
    png_set_sBIT(png, info, &significant);
}

} // namespace

// The directory starts at offset 8 and takes 2 + 2 * 12 + 4 bytes, so the Make text lies at 38,
// the 0x26 in its entry. Adding an entry moves that text by 12 and changes the offset. The
// orientation fits inside its own entry.
QByteArray fixtureExif()
{
    // Little-endian TIFF: one directory with Make ("Vorlix") and Orientation 6.
    const char bytes[] = "II*\0\x08\0\0\0"
                         "\x02\0"
                         "\x0F\x01\x02\0\x07\0\0\0\x26\0\0\0"
                         "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                         "\0\0\0\0"
                         "Vorlix\0";
    // The length is given because the data is full of zero bytes. Subtracting 1 drops the
    // terminator the compiler adds, but keeps the written one, which Make counts among its 7
    // bytes: 45 in all.
    return QByteArray(bytes, sizeof bytes - 1);
}

QByteArray imageMagickExifProfile(const QByteArray &exif)
{
    // The six-byte Exif marker counts towards the length in the header line: 45 bytes from
    // fixtureExif give 51, padded with spaces to eight characters.
    const QByteArray bytes = QByteArray("Exif\0\0", 6) + exif;
    QByteArray text = QByteArray("\nexif\n") + QByteArray::number(bytes.size()).rightJustified(8, ' ') + "\n";
    const QByteArray hex = bytes.toHex();
    // Each line holds 72 hex digits, or 36 bytes. The 51 bytes of the fixture make 102 digits, so
    // one full line and one of 30.
    for (qsizetype at = 0; at < hex.size(); at += 72)
        text += hex.mid(at, 72) + "\n";
    return text;
}

// The packet must stay free of zero bytes, since setEveryMetadataChunk passes it to libpng as a C
// string.
QByteArray fixtureXmp()
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/png\"/>"
           "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

PngFixture makePngFixture(const PngFixtureLayout &layout)
{
    const Samples samples = samplesFor(layout);
    PngFixture fixture;
    expectedPixels(layout, samples, fixture);

    // libpng keeps a pointer to this buffer from png_set_write_fn on, so it has to outlive the
    // write struct.
    Written written;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwOnError, ignoreWarning);
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(png, &written, writeToMemory, flushNothing);
        png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                     layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        std::vector<png_color> palette;
        std::vector<png_byte> alphas;
        if (layout.colourType == 3) {
            for (int i = 0; i < paletteSize(layout.bitDepth); ++i) {
                const QRgb entry = paletteEntry(i, layout.transparency);
                palette.push_back({png_byte(qRed(entry)), png_byte(qGreen(entry)), png_byte(qBlue(entry))});
                alphas.push_back(png_byte(qAlpha(entry)));
            }
            png_set_PLTE(png, info, palette.data(), int(palette.size()));
            // A tRNS chunk may be shorter than the palette, and entries beyond its end count as
            // opaque, so the opaque tail is dropped. At 1 bit, alphas 0 and 255 leave one byte; at
            // 8 bits, 178 of 180 remain.
            while (!alphas.empty() && alphas.back() == 255)
                alphas.pop_back();
            if (layout.transparency)
                png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        } else if (layout.transparency) {
            // libpng takes the grey field for grey pictures and red, green and blue for RGB, so
            // the first sample goes into both grey and red. Missing channels become 0.
            const auto &t = samples.transparent;
            png_color_16 colour{0, png_uint_16(t[0]), png_uint_16(t.size() > 1 ? t[1] : 0),
                                png_uint_16(t.size() > 2 ? t[2] : 0), png_uint_16(t[0])};
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
        // The metadata has to be set before png_write_info, which writes out the chunks that
        // belong ahead of the pixels.
        if (layout.everyMetadataChunk)
            setEveryMetadataChunk(png, info);
        if (layout.colourAndTimeChunks)
            setColourAndTimeChunks(png, info);
        if (layout.exifTextProfile)
            setExifTextProfile(png, info);
        png_write_info(png, info);
        // The case of the last letter is PNG's safe-to-copy bit: a program that changes the pixels
        // may carry over vrLx, but must drop vrLX if it doesn't know the chunk.
        if (layout.colourAndTimeChunks) {
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("vrLx"), reinterpret_cast<png_const_bytep>("kept"),
                            4);
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("vrLX"), reinterpret_cast<png_const_bytep>("gone"),
                            4);
        }
        std::vector<QByteArray> rows;
        std::vector<png_bytep> rowPointers;
        for (const auto &row : samples.rows)
            rows.push_back(packedRow(row, layout.bitDepth));
        // The pointers refer to the buffers in rows, so the loop takes references, not copies, and
        // rows must live until png_write_image returns.
        for (QByteArray &row : rows)
            rowPointers.push_back(reinterpret_cast<png_bytep>(row.data()));
        // With Adam7, libpng goes over the same full rows in seven passes and picks out each
        // pass's pixels itself.
        if (layout.interlaced)
            png_set_interlace_handling(png);
        // Gives each row filter type 0 instead of leaving the choice to libpng. It has to come
        // before the first row is written.
        if (layout.unfiltered)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_image(png, rowPointers.data());
        png_write_end(png, info);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    fixture.file = written.bytes;
    return fixture;
}

namespace {

struct Reading
{
    QByteArray bytes;
    qsizetype position = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto *reading = static_cast<Reading *>(png_get_io_ptr(png));
    // A request beyond the remaining bytes throws instead of returning fewer, because libpng
    // expects the full length from each call.
    if (qsizetype(length) > reading->bytes.size() - reading->position)
        throw std::runtime_error("cut short");
    std::memcpy(out, reading->bytes.constData() + reading->position, length);
    reading->position += qsizetype(length);
}

// Each number is followed by a space, the last one too: {3780, 2835, 1} gives "3780 2835 1 ". A
// value of 0 thus still differs from the empty text of a chunk that is absent.
QByteArray numbers(std::initializer_list<long long> values)
{
    QByteArray text;
    for (const long long value : values)
        text += QByteArray::number(value) + ' ';
    return text;
}

void readFacts(png_structp png, png_infop info, PngFacts &facts)
{
    // Must come before the read, as libpng otherwise discards chunks it doesn't know. The null
    // list makes the setting the default for all unknown chunks.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    // Reads the whole file, including the chunks after the pixels. Without transforms, the depth
    // and colour type reported below are those of the file.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    facts.bitDepth = png_get_bit_depth(png, info);
    facts.colourType = png_get_color_type(png, info);
    facts.interlace = png_get_interlace_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries))
        facts.palette = QByteArray(reinterpret_cast<const char *>(palette), entries * 3);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p colour = nullptr;
    // For a palette picture these are the raw alpha bytes, one per entry; otherwise the
    // transparent colour as red, green, blue and grey.
    if (png_get_tRNS(png, info, &alphas, &alphaCount, &colour))
        facts.transparency = alphas && facts.colourType == 3
            ? QByteArray(reinterpret_cast<const char *>(alphas), alphaCount)
            : numbers({colour->red, colour->green, colour->blue, colour->gray});
    png_textp texts = nullptr;
    const int textCount = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < textCount; ++i) {
        const png_text &t = texts[i];
        // libpng reports the length of an iTXt text in a field of its own and leaves text_length
        // at 0. The iTXt constants are the larger ones, so the comparison tells the two kinds
        // apart.
        const QByteArray text(t.text,
                              qsizetype(t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length));
        if (QByteArray(t.key) == "XML:com.adobe.xmp") {
            facts.xmp = text;
            continue;
        }
        // The plain title of the fixture comes out as "Title|-1|||A swirl of colours": -1 marks an
        // uncompressed tEXt, which has no language or translated keyword.
        facts.texts.append(QByteArray(t.key) + '|' + QByteArray::number(t.compression) + '|'
                           + QByteArray(t.lang ? t.lang : "") + '|' + QByteArray(t.lang_key ? t.lang_key : "") + '|'
                           + text);
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit))
        facts.physical = numbers({resX, resY, unit});
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma))
        facts.gamma = numbers({gamma});
    png_fixed_point w[8] = {};
    if (png_get_cHRM_fixed(png, info, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]))
        facts.chromaticities = numbers({w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        facts.srgb = numbers({intent});
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength)) {
        facts.iccName = name;
        facts.iccProfile = QByteArray(reinterpret_cast<const char *>(profile), qsizetype(profileLength));
    }
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background))
        facts.background
            = numbers({background->index, background->red, background->green, background->blue, background->gray});
    png_color_8p significant = nullptr;
    if (png_get_sBIT(png, info, &significant))
        facts.significantBits
            = numbers({significant->red, significant->green, significant->blue, significant->gray, significant->alpha});
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif))
        facts.exif = QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifLength));
    png_unknown_chunkp unknown = nullptr;
    const int unknownCount = png_get_unknown_chunks(png, info, &unknown);
    // The four-letter name and the data are joined without a separator, so the fixture's first
    // private chunk reads "vrLxkept".
    for (int i = 0; i < unknownCount; ++i)
        facts.unknownChunks.append(
            QByteArray(reinterpret_cast<const char *>(unknown[i].name), 4)
            + QByteArray(reinterpret_cast<const char *>(unknown[i].data), qsizetype(unknown[i].size)));
    png_timep time = nullptr;
    if (png_get_tIME(png, info, &time)) {
        facts.hasTime = true;
        facts.time = numbers({time->year, time->month, time->day, time->hour, time->minute, time->second});
    }
}

} // namespace

PngFacts pngFactsOf(const QByteArray &file)
{
    Reading reading{file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, throwOnError, ignoreWarning);
    png_infop info = png_create_info_struct(png);
    PngFacts facts;
    try {
        png_set_read_fn(png, &reading, readFromMemory);
        readFacts(png, info, facts);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return facts;
}

// Reads the chunks by hand because libpng undoes the filters and doesn't report them. The row
// arithmetic holds for pictures that aren't interlaced, since Adam7 stores separate, shorter rows
// for each pass.
QByteArray pngRowFilterTypes(const QByteArray &file)
{
    QByteArray stream;
    int width = 0, height = 0, bitsPerPixel = 0;
    // Starts after the 8-byte signature. Each chunk has 12 bytes besides its data: length, type
    // and checksum. The checksum is skipped, not compared.
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const qsizetype length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray type = file.mid(at + 4, 4), data = file.mid(at + 8, length);
        if (type == "IHDR") {
            width = int(qFromBigEndian<quint32>(data.constData()));
            height = int(qFromBigEndian<quint32>(data.constData() + 4));
            bitsPerPixel = uchar(data[8]) * channelsOf(uchar(data[9]));
        }
        // The IDAT chunks are pieces of a single zlib stream, so they must be joined in file order
        // before inflating.
        if (type == "IDAT")
            stream += data;
        at += 12 + length;
    }
    // Rows are padded to whole bytes: 5 grey pixels at 4 bits are 20 bits and take 3 bytes.
    const qsizetype rowBytes = (qsizetype(width) * bitsPerPixel + 7) / 8;
    QByteArray rows((1 + rowBytes) * height, '\0');
    // Holds the room available on the way in and the inflated size on the way out. Data that needs
    // more room than the header implies makes uncompress fail.
    uLongf size = uLongf(rows.size());
    if (uncompress(reinterpret_cast<Bytef *>(rows.data()), &size, reinterpret_cast<const Bytef *>(stream.constData()),
                   uLong(stream.size()))
        != Z_OK)
        throw std::runtime_error("the pixel data does not inflate");
    QByteArray types;
    // Each row is preceded by its filter byte, so those bytes lie 1 + rowBytes apart, starting at
    // 0.
    for (int y = 0; y < height; ++y)
        types.append(rows[y * (1 + rowBytes)]);
    return types;
}
