// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegFiles.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Writes JPEG files in memory from a picture and a recipe, and reads back the header fields,
// metadata and pixels of such files. jpegFile drives one compressor from settings through markers
// to scanlines, an order libjpeg insists on. jpegHeader and storedJpegPixels both start from an
// OpenedJpeg, which has already read the header. Writer and reader share the two prefixes below,
// so a payload comes back without the prefix it was stored under. Errors go to libjpeg's standard
// manager, which ends the program on a fatal one, so no call here tests for failure.
constexpr char ExifPrefix[] = "Exif\0\0";
// Used with sizeof, which counts the closing zero: that zero belongs to the stored prefix.
// ExifPrefix is used with a plain 6 instead, as its array holds one zero more than the prefix has.
constexpr char XmpPrefix[] = "http://ns.adobe.com/xap/1.0/";

// Works only between jpeg_start_compress and the first scanline. Prefix and data share one
// segment, whose 16-bit length counts itself too, so together they may take at most 65533 bytes.
void writeMarker(jpeg_compress_struct &cinfo, int code, const QByteArray &prefix, const QByteArray &data)
{
    // An empty field leaves no segment at all, not even a bare prefix, so jpegHeader later reports
    // it as empty.
    if (data.isEmpty())
        return;
    const QByteArray whole = prefix + data;
    jpeg_write_marker(&cinfo, code, reinterpret_cast<const JOCTET *>(whole.constData()), unsigned(whole.size()));
}

// Makes a deep copy, because the marker's bytes belong to the decompressor and go when it is
// destroyed. The marker must hold at least prefixSize bytes, which callers make sure of with
// startsWith or by passing 0.
QByteArray markerData(const jpeg_marker_struct *marker, qsizetype prefixSize)
{
    return QByteArray(reinterpret_cast<const char *>(marker->data) + prefixSize,
                      qsizetype(marker->data_length) - prefixSize);
}

// The length is compared first, so a segment shorter than the prefix is never read past its end.
bool startsWith(const jpeg_marker_struct *marker, const char *prefix, size_t size)
{
    return marker->data_length >= size && std::memcmp(marker->data, prefix, size) == 0;
}

// A file opened with libjpeg and its header read, with its markers kept when asked.
struct OpenedJpeg
{
    // The file's bytes are not copied: the QByteArray must outlive this object, since scanlines
    // are still read from it after the constructor returns.
    OpenedJpeg(const QByteArray &file, bool keepMarkers)
    {
        // Set before jpeg_create_decompress, which already reports its own errors through this
        // pointer.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()), (unsigned long)file.size());
        // Markers are kept only if asked for before jpeg_read_header runs. APP0 is left out
        // because libjpeg parses it into the JFIF fields; 0xFFFF keeps each segment whole.
        for (int app = 1; keepMarkers && app < 16; ++app)
            jpeg_save_markers(&cinfo, JPEG_APP0 + app, 0xFFFF);
        if (keepMarkers)
            jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
        jpeg_read_header(&cinfo, TRUE);
    }
    ~OpenedJpeg() { jpeg_destroy_decompress(&cinfo); }
    // cinfo.err points at this object's own errors member, so a copy would use another object's
    // error manager and destroy the same decompressor twice.
    OpenedJpeg(const OpenedJpeg &) = delete;
    OpenedJpeg &operator=(const OpenedJpeg &) = delete;

    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
};

} // namespace

QByteArray jpegFile(const QImage &picture, const JpegRecipe &recipe)
{
    // RGB888 gives three bytes a pixel in the order red, green, blue, which the row loop below
    // indexes directly.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const bool grey = recipe.colourSpace == JCS_GRAYSCALE;
    // libjpeg makes YCCK from CMYK input itself, so both kinds are fed the same four channels.
    const bool cmyk = recipe.colourSpace == JCS_CMYK || recipe.colourSpace == JCS_YCCK;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // A null buffer makes libjpeg allocate one and grow it as needed; both variables must stay in
    // scope until jpeg_finish_compress has filled them in.
    unsigned char *output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&cinfo, &output, &outputSize);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = grey ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so it follows the input fields, and overwrites most other settings, so
    // everything taken from the recipe comes after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, recipe.colourSpace);
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    // jpeg_set_colorspace has just put in its own factors, so these must follow it. With 2 x 2
    // here and 1 x 1 for the others, a 320 x 240 picture stores its chroma at 160 x 120.
    cinfo.comp_info[0].h_samp_factor = recipe.lumaHorizontal;
    cinfo.comp_info[0].v_samp_factor = recipe.lumaVertical;
    // Covers the fourth component of YCCK as well, which libjpeg would otherwise sample like the
    // first.
    for (int c = 1; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    // The scan script depends on the number of components and the colour space, so both must be
    // final by now.
    if (recipe.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = recipe.arithmetic;
    cinfo.restart_interval = recipe.restartInterval;
    cinfo.density_unit = recipe.densityUnit;
    cinfo.X_density = recipe.xDensity;
    cinfo.Y_density = recipe.yDensity;
    jpeg_start_compress(&cinfo, TRUE);
    writeMarker(cinfo, JPEG_APP0 + 1, QByteArray(ExifPrefix, 6), recipe.exif);
    writeMarker(cinfo, JPEG_APP0 + 1, QByteArray(XmpPrefix, sizeof(XmpPrefix)), recipe.xmp);
    // libjpeg splits a profile too long for one segment over several APP2 markers, which
    // writeMarker could not do.
    if (!recipe.icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(recipe.icc.constData()),
                               unsigned(recipe.icc.size()));
    writeMarker(cinfo, JPEG_APP0 + 13, {}, recipe.iptc);
    writeMarker(cinfo, JPEG_COM, {}, recipe.comment);
    for (const auto &[code, payload] : recipe.otherMarkers)
        writeMarker(cinfo, code, {}, payload);
    // Four bytes a pixel is the widest case, CMYK; the grey and RGB cases use only the front of
    // the row.
    std::vector<JSAMPLE> row(size_t(rgb.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar *from = rgb.constScanLine(int(cinfo.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = from[3 * x], g = from[3 * x + 1], b = from[3 * x + 2];
            if (grey) {
                // Takes the red channel as it is, not a weighted brightness, so a coloured picture
                // gives its red plane.
                row[x] = JSAMPLE(r);
            } else if (cmyk) { // stored inverted, as Adobe's programs write it
                // The 1 keeps a black pixel from dividing by zero. For 100, 50, 200 the brightest
                // is 200, and the row gets 127, 63, 255 and 200; multiplying each of the first
                // three by 200 / 255 gives back about the original colour.
                const int brightest = std::max({r, g, b, 1});
                row[4 * x] = JSAMPLE(r * 255 / brightest);
                row[4 * x + 1] = JSAMPLE(g * 255 / brightest);
                row[4 * x + 2] = JSAMPLE(b * 255 / brightest);
                // Taken without the 1, so black is stored as 0 in all four channels.
                row[4 * x + 3] = JSAMPLE(std::max({r, g, b}));
            } else {
                std::memcpy(&row[3 * x], from + 3 * x, 3);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer was allocated for the caller and outlives the compressor, so it is copied here
    // and then freed by hand.
    const QByteArray file(reinterpret_cast<const char *>(output), qsizetype(outputSize));
    std::free(output);
    return file;
}

JpegHeader jpegHeader(const QByteArray &file)
{
    OpenedJpeg opened(file, true);
    jpeg_decompress_struct &cinfo = opened.cinfo;
    JpegHeader header;
    header.colourSpace = cinfo.jpeg_color_space;
    // The sampling vector keeps the file's component order, so its length also tells grey,
    // three-channel and four-channel files apart.
    for (int c = 0; c < cinfo.num_components; ++c)
        header.sampling.emplace_back(cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor);
    header.progressive = cinfo.progressive_mode;
    header.arithmetic = cinfo.arith_code;
    header.restartInterval = cinfo.restart_interval;
    // Unused table slots are null and skipped, so the vector's index equals the slot number only
    // while the slots are filled from 0 without gaps.
    for (const JQUANT_TBL *table : cinfo.quant_tbl_ptrs) {
        if (table) {
            header.quantTables.emplace_back();
            std::memcpy(header.quantTables.back().data(), table->quantval, sizeof(table->quantval));
        }
    }
    header.jfif = cinfo.saw_JFIF_marker;
    header.densityUnit = cinfo.density_unit;
    header.xDensity = cinfo.X_density;
    header.yDensity = cinfo.Y_density;
    // The list is in file order and each match overwrites the last, so of two segments of one kind
    // the later is reported. Unmatched markers are passed over.
    for (const jpeg_marker_struct *marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && startsWith(marker, ExifPrefix, 6))
            header.exif = markerData(marker, 6);
        else if (marker->marker == JPEG_APP0 + 1 && startsWith(marker, XmpPrefix, sizeof(XmpPrefix)))
            header.xmp = markerData(marker, sizeof(XmpPrefix));
        else if (marker->marker == JPEG_APP0 + 13)
            header.iptc = markerData(marker, 0);
        else if (marker->marker == JPEG_COM)
            header.comment = markerData(marker, 0);
    }
    JOCTET *icc = nullptr;
    unsigned int iccSize = 0;
    // Joins the profile's APP2 segments from the saved markers. When there is none, or the pieces
    // do not fit together, it returns false, header.icc stays empty and the pointer freed below is
    // null.
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccSize))
        header.icc = QByteArray(reinterpret_cast<const char *>(icc), qsizetype(iccSize));
    std::free(icc);
    return header;
}

QImage storedJpegPixels(const QByteArray &file)
{
    OpenedJpeg opened(file, false);
    jpeg_decompress_struct &cinfo = opened.cinfo;
    // Must be set between reading the header and starting. libjpeg converts grey and YCbCr to RGB
    // but not CMYK or YCCK, so this suits one- and three-component files.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    QImage pixels(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Asks for each line's address, because QImage pads its lines to four bytes and rows may
        // not lie end to end.
        JSAMPROW row = pixels.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return pixels.convertToFormat(QImage::Format_RGB32);
}

// For a caption of 15 bytes the record is 3 + 2 + 15 = 20, the resource 8 + 4 + 20 = 32 and the
// payload 46 bytes.
QByteArray photoshopIptc(const QByteArray &caption)
{
    // An 8BIM resource 0x0404 (IPTC-NAA) holding one record 2:120 (caption).
    QByteArray record("\x1C\x02\x78", 3);
    // The length is two bytes, high byte first. IPTC reserves its top bit for longer forms, so the
    // caption must stay under 32768 bytes.
    record.append(char(caption.size() >> 8)).append(char(caption.size() & 0xFF)).append(caption);
    // The explicit 8 keeps the two closing zeros, which stand for an empty resource name padded to
    // an even length.
    QByteArray resource("8BIM\x04\x04\0\0", 8);
    // A four-byte size whose upper half is fixed at zero. It counts the record alone, not the
    // padding byte that may follow.
    resource.append(char(0)).append(char(0)).append(char(record.size() >> 8)).append(char(record.size() & 0xFF));
    resource.append(record);
    if (record.size() % 2)
        resource.append('\0');
    return QByteArray("Photoshop 3.0\0", 14) + resource;
}

QByteArray smallIccProfile()
{
    return QColorSpace(QColorSpace::DisplayP3).iccProfile();
}
