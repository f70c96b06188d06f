// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegCodec.h"

#include "JpegDecompressor.h"
#include "JpegErrors.h"
#include "MetadataContainers.h"
#include "MultiPictureJpeg.h"
#include "ParallelJpegEncode.h"
#include "PictureKindConversion.h"
#include "PictureMetadata.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Reads a JPEG into an upright picture together with a record of how the file was coded, and
// writes a picture back by that record. Decoding has libjpeg save the markers while it reads the
// header, copies the record out of libjpeg's state, then decodes the rows. Encoding rewrites the
// metadata for the result and hands parallelJpegEncode a job of callbacks that set up libjpeg,
// write the markers and supply rows. MultiPictureJpeg stands around both directions and calls back
// for single pictures. While decoding, libjpeg runs inside runJpegWork, and failDecode turns its
// errors into a DecodeFailure.
constexpr QByteArrayView IccPrefix("ICC_PROFILE\0", 12);

// Four bytes a pixel in the order of the working image's RGB32 pixels in memory.
constexpr J_COLOR_SPACE WorkingColourOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Decides what happens to a marker on writing: AsItWas is copied, Exif and Xmp are rewritten by
// markersForResult, and Icc only holds the place where the variant's profile goes.
enum class MarkerKind { AsItWas, Exif, Xmp, Icc };

struct Marker
{
    MarkerKind kind = MarkerKind::AsItWas;
    // The whole marker code, JPEG_APP0 + 1 for instance, as jpeg_write_marker takes it.
    int code = 0;
    QByteArray data; // for Exif and Xmp the block without its prefix; empty for Icc
};

struct Component
{
    int id = 0;
    int horizontalSampling = 1;
    int verticalSampling = 1;
    int quantTable = 0;
};

// Everything the writer needs to write the picture back as the file it came from.
struct JpegVariant : FormatVariant
{
    J_COLOR_SPACE colourSpace = JCS_YCbCr;
    std::vector<Component> components; // empty: libjpeg's own choice
    // Kept slot by slot, so that each component's quantTable still points at its own table; a slot
    // the file did not define stays empty.
    std::array<std::optional<std::array<UINT16, DCTSIZE2>>, NUM_QUANT_TBLS> quantTables;
    bool progressive = false;
    bool arithmetic = false;
    unsigned int restartInterval = 0;
    bool jfif = false;
    UINT8 jfifMajor = 1, jfifMinor = 1, densityUnit = 0;
    UINT16 xDensity = 1, yDensity = 1;
    std::vector<Marker> markers; // in the file's order
    // The joined profile, written where the Icc marker stands. When it is empty, any pieces the
    // file had are among the markers as they were.
    QByteArray icc;
};

// The length is compared first, so that a short marker is not read past its end. Prefixes may hold
// zero bytes, hence memcmp and views of a given length.
bool startsWith(const jpeg_marker_struct *marker, QByteArrayView prefix)
{
    return marker->data_length >= prefix.size() && std::memcmp(marker->data, prefix.data(), size_t(prefix.size())) == 0;
}

// Only for a prefix that startsWith has found, or an empty one for the whole marker; otherwise the
// length left would be wrong. The bytes are copied, as libjpeg's go with the decompressor.
QByteArray dataAfter(const jpeg_marker_struct *marker, QByteArrayView prefix)
{
    return QByteArray(reinterpret_cast<const char *>(marker->data) + prefix.size(),
                      qsizetype(marker->data_length - prefix.size()));
}

// libjpeg writes the JFIF and Adobe markers itself, from the variant. A JFIF thumbnail
// would show the picture unswirled, and a multi-picture index is made anew for the
// pictures written after this one.
bool isLeftOut(const jpeg_marker_struct *marker)
{
    // Code and identifier are tested together, since other data may use the same APP number: an
    // APP2 marker that is not a multi-picture index stays.
    return (marker->marker == JPEG_APP0 && (startsWith(marker, {"JFIF\0", 5}) || startsWith(marker, {"JFXX\0", 5})))
        || (marker->marker == JPEG_APP0 + 14 && startsWith(marker, "Adobe"))
        || (marker->marker == JPEG_APP0 + 2 && startsWith(marker, {"MPF\0", 4}));
}

// The markers as they are to be written; the ICC profile's pieces become one Icc marker
// in the place of the first, unless libjpeg could not put them together.
std::vector<Marker> keptMarkers(const jpeg_decompress_struct &cinfo, bool iccRead)
{
    std::vector<Marker> markers;
    bool iccPlaced = false;
    for (const jpeg_marker_struct *marker = cinfo.marker_list; marker; marker = marker->next) {
        if (isLeftOut(marker))
            continue;
        // EXIF and XMP share APP1 and are told apart by their prefixes, which are cut off here and
        // put back by markersForResult.
        if (marker->marker == JPEG_APP0 + 1 && startsWith(marker, ExifPrefix))
            markers.push_back({MarkerKind::Exif, marker->marker, dataAfter(marker, ExifPrefix)});
        else if (marker->marker == JPEG_APP0 + 1 && startsWith(marker, XmpPrefix))
            markers.push_back({MarkerKind::Xmp, marker->marker, dataAfter(marker, XmpPrefix)});
        else if (marker->marker == JPEG_APP0 + 2 && startsWith(marker, IccPrefix) && iccRead) {
            // Later pieces are dropped, as jpeg_write_icc_profile splits the whole profile anew.
            // If the profile was not read, the pieces take the last branch and are copied one by
            // one.
            if (!std::exchange(iccPlaced, true))
                markers.push_back({MarkerKind::Icc, marker->marker, {}});
        } else {
            markers.push_back({MarkerKind::AsItWas, marker->marker, dataAfter(marker, {})});
        }
    }
    return markers;
}

QByteArray exifOf(const JpegVariant &variant)
{
    for (const Marker &marker : variant.markers) {
        if (marker.kind == MarkerKind::Exif)
            return marker.data;
    }
    return {};
}

// Called once the header is read. Everything is copied, as the components, tables and markers lie
// in memory that libjpeg frees with the decompressor.
std::shared_ptr<JpegVariant> variantOf(const jpeg_decompress_struct &cinfo, QByteArray icc)
{
    auto variant = std::make_shared<JpegVariant>();
    variant->colourSpace = cinfo.jpeg_color_space;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info &component = cinfo.comp_info[c];
        variant->components.push_back(
            {component.component_id, component.h_samp_factor, component.v_samp_factor, component.quant_tbl_no});
    }
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (const JQUANT_TBL *table = cinfo.quant_tbl_ptrs[t]) {
            variant->quantTables[t].emplace();
            std::memcpy(variant->quantTables[t]->data(), table->quantval, sizeof(table->quantval));
        }
    }
    variant->progressive = cinfo.progressive_mode;
    variant->arithmetic = cinfo.arith_code;
    variant->restartInterval = cinfo.restart_interval;
    variant->jfif = cinfo.saw_JFIF_marker;
    // Without a JFIF marker the variant's defaults stay, and applyVariant turns the header off.
    if (variant->jfif) {
        variant->jfifMajor = cinfo.JFIF_major_version;
        variant->jfifMinor = cinfo.JFIF_minor_version;
        variant->densityUnit = cinfo.density_unit;
        variant->xDensity = cinfo.X_density;
        variant->yDensity = cinfo.Y_density;
    }
    // The profile has to be tested here, before the next line moves it away.
    variant->markers = keptMarkers(cinfo, !icc.isEmpty());
    variant->icc = std::move(icc);
    return variant;
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Adobe's programs store CMYK inverted (0 is full ink) and mark the file with their
// APP14 marker; every CMYK file Vorlix writes is stored so.
QRgb fromCmyk(const JSAMPLE *cmyk, bool inverted)
{
    // Both values are brought to 255 for no ink, then multiplied with rounding: 200 under a black
    // of 128 gives (25600 + 127) / 255 = 100.
    auto level = [&](int ink) {
        const int c = inverted ? cmyk[ink] : 255 - cmyk[ink], k = inverted ? cmyk[3] : 255 - cmyk[3];
        return (c * k + 127) / 255;
    };
    return qRgb(level(0), level(1), level(2));
}

// The least black that gives the colour, stored inverted.
void toInvertedCmyk(QRgb colour, JSAMPLE *cmyk)
{
    // The brightest channel becomes the black value and the others are scaled up against it. (100,
    // 50, 0) is stored as 255, 128, 0 with black 100, which fromCmyk turns back into (100, 50, 0).
    const int brightest = std::max({qRed(colour), qGreen(colour), qBlue(colour)});
    for (int ink = 0; ink < 3; ++ink) {
        const int level = ink == 0 ? qRed(colour) : ink == 1 ? qGreen(colour) : qBlue(colour);
        // Black has no brightest channel to divide by: it gets no coloured ink (255) and full
        // black (0).
        cmyk[ink] = JSAMPLE(brightest == 0 ? 255 : (level * 255 + brightest / 2) / brightest);
    }
    cmyk[3] = JSAMPLE(brightest);
}

// A file marked corrupt counts as damaged whatever the error code says; only otherwise is the code
// asked about memory or an unsupported variant.
[[noreturn]] void failDecode(const JpegErrors &errors)
{
    if (!errors.corrupt && isJpegOutOfMemory(errors.code))
        throw DecodeFailure(DecodeProblem::OutOfMemory);
    if (!errors.corrupt && isUnsupportedJpegVariant(errors.code))
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    throw DecodeFailure(DecodeProblem::Damaged);
}

// Colour is decoded straight into the layout of RGB32 rows. libjpeg takes YCCK no further than
// CMYK, so both CMYK kinds are left for fromCmyk to finish.
J_COLOR_SPACE decodedColourSpace(J_COLOR_SPACE fileSpace)
{
    switch (fileSpace) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_YCbCr:
    case JCS_RGB:
        return WorkingColourOrder;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    }
}

void applyVariant(jpeg_compress_struct &cinfo, const JpegVariant &variant)
{
    // Has to come first: it resets the components' ids, sampling and tables and the JFIF and Adobe
    // flags, and would undo what is set below. For CMYK and YCCK it asks for the Adobe marker, by
    // which decodeOne knows the inks are inverted.
    jpeg_set_colorspace(&cinfo, variant.colourSpace);
    // With no components recorded, or another number of them, libjpeg's own choice for the colour
    // space stands.
    if (variant.components.size() == size_t(cinfo.num_components)) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            jpeg_component_info &component = cinfo.comp_info[c];
            component.component_id = variant.components[c].id;
            component.h_samp_factor = variant.components[c].horizontalSampling;
            component.v_samp_factor = variant.components[c].verticalSampling;
            component.quant_tbl_no = variant.components[c].quantTable;
        }
    }
    // The file's own tables: at value 0 every block is quantised again with the steps
    // it was quantised with, so the size and the picture stay as they were.
    bool ownTables = false;
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (!variant.quantTables[t])
            continue;
        if (!cinfo.quant_tbl_ptrs[t])
            cinfo.quant_tbl_ptrs[t] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&cinfo));
        // A step of 0 decodes (its coefficient is always 0) but libjpeg's encoder divides
        // by it; the finest step, 1, gives the same picture.
        for (int i = 0; i < DCTSIZE2; ++i)
            cinfo.quant_tbl_ptrs[t]->quantval[i] = std::max<UINT16>(1, (*variant.quantTables[t])[i]);
        // libjpeg leaves out a table marked as sent, and the file would then lack it.
        cinfo.quant_tbl_ptrs[t]->sent_table = FALSE;
        ownTables = true;
    }
    // With no table from a file, libjpeg's standard ones serve at quality 90, their steps held to
    // the 255 that baseline allows.
    if (!ownTables)
        jpeg_set_quality(&cinfo, 90, TRUE);
    // Arithmetic coding adapts by itself; libjpeg optimises Huffman tables only.
    cinfo.arith_code = variant.arithmetic;
    cinfo.optimize_coding = !variant.arithmetic;
    cinfo.restart_interval = variant.restartInterval;
    // Builds its scans from the colour space and the number of components, so both must be set by
    // now.
    if (variant.progressive)
        jpeg_simple_progression(&cinfo);
    // Overrules the flag jpeg_set_colorspace chose, so that a YCbCr file that had no JFIF header
    // does not gain one.
    cinfo.write_JFIF_header = variant.jfif;
    cinfo.JFIF_major_version = variant.jfifMajor;
    cinfo.JFIF_minor_version = variant.jfifMinor;
    cinfo.density_unit = variant.densityUnit;
    cinfo.X_density = variant.xDensity;
    cinfo.Y_density = variant.yDensity;
}

// The markers' bytes as written: EXIF and XMP made to describe the result; a block too
// large for one segment after its rewriting is left out.
std::vector<Marker> markersForResult(const JpegVariant &variant, QSize size)
{
    std::vector<Marker> written;
    for (const Marker &marker : variant.markers) {
        Marker out = marker;
        if (marker.kind == MarkerKind::Exif) {
            const QByteArray exif = exifForResult(marker.data, size);
            // With nothing left to say, the marker is dropped rather than written as a bare
            // prefix.
            if (exif.isEmpty())
                continue;
            out.data = ExifPrefix.toByteArray() + exif;
        } else if (marker.kind == MarkerKind::Xmp) {
            out.data = XmpPrefix.toByteArray() + xmpForResult(marker.data);
        }
        // The limit counts the prefix too. An Icc marker has no data and passes whatever the
        // profile's size, as libjpeg spreads the profile over several segments.
        if (out.data.size() <= LargestSegmentPayload)
            written.push_back(std::move(out));
    }
    return written;
}

} // namespace

Picture JpegCodec::decode(const QByteArray &file) const
{
    // decodeOne sets a JpegVariant as the picture's variant, which the cast below relies on.
    Picture picture = decodeOne(file);
    // Auxiliary pictures are stored as the primary's pixels are, so they are turned alike.
    const int orientation = exifOrientation(exifOf(static_cast<const JpegVariant &>(*picture.kind.variant)));
    // Called back with the bytes of an auxiliary picture. decodeOne looks only at the EXIF within
    // those bytes, so the primary's orientation has to be applied here.
    MultiPictureJpeg::readAuxiliaries(file, picture, [&](const QByteArray &bytes) {
        Picture auxiliary = decodeOne(bytes);
        auxiliary.image = turnedUpright(auxiliary.image, orientation);
        if (auxiliary.image.isNull())
            throw std::bad_alloc();
        return auxiliary;
    });
    return picture;
}

// The sink is given the finished file in one piece, so an encoding that throws has appended
// nothing.
void JpegCodec::encode(const Picture picture, ByteSink &sink) const
{
    sink.append(MultiPictureJpeg::write(picture, [this](const Picture &one) { return encodeOne(one); }));
}

// libjpeg works in three runs: header, ICC profile, rows. The size and colour space are checked
// between them, before memory for the pixels is taken.
Picture JpegCodec::decodeOne(const QByteArray &file) const
{
    JpegDecompressor d;
    jpeg_decompress_struct &cinfo = d.cinfo;
    cinfo.err = installJpegErrors(d.errors);
    int header = JPEG_SUSPENDED;
    if (!runJpegWork(d.errors, [&] {
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()),
                         static_cast<unsigned long>(file.size()));
            // Must come before jpeg_read_header, which passes over markers it was not told to
            // save. 0xFFFF is more than a segment can hold, so none is cut short.
            jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
            for (int app = 0; app < 16; ++app)
                jpeg_save_markers(&cinfo, JPEG_APP0 + app, 0xFFFF);
            header = jpeg_read_header(&cinfo, TRUE);
        }))
        failDecode(d.errors);
    if (header != JPEG_HEADER_OK)
        throw DecodeFailure(DecodeProblem::Damaged);
    // Cut to INT_MAX first, so that a huge unsigned size cannot turn into a negative int before it
    // is checked.
    const QSize size(int(std::min<JDIMENSION>(cinfo.image_width, INT_MAX)),
                     int(std::min<JDIMENSION>(cinfo.image_height, INT_MAX)));
    checkDeclaredSize(size);
    // Reading the header sets a default here and jpeg_start_decompress acts on it, so the choice
    // belongs between the two.
    cinfo.out_color_space = decodedColourSpace(cinfo.jpeg_color_space);

    JOCTET *iccBytes = nullptr;
    unsigned int iccSize = 0;
    // A file without a profile, or with pieces that do not fit together, is no failure: iccBytes
    // stays null and icc becomes empty.
    if (!runJpegWork(d.errors, [&] { jpeg_read_icc_profile(&cinfo, &iccBytes, &iccSize); }))
        failDecode(d.errors);
    QByteArray icc(reinterpret_cast<const char *>(iccBytes), iccBytes ? qsizetype(iccSize) : 0);
    // libjpeg allocates the profile with malloc and leaves it to the caller; icc has its own copy
    // by now.
    std::free(iccBytes);
    const std::shared_ptr<JpegVariant> variant = variantOf(cinfo, std::move(icc));

    const bool cmyk = isCmyk(cinfo.jpeg_color_space);
    const bool invertedCmyk = cinfo.saw_Adobe_marker;
    QImage image(size, cinfo.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    std::vector<JSAMPLE> cmykRow(cmyk ? size_t(size.width()) * 4 : 0);
    if (!runJpegWork(d.errors, [&] {
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                const int y = int(cinfo.output_scanline);
                // Grey and colour rows are decoded in place; a CMYK row goes through cmykRow and
                // is turned into RGB below.
                JSAMPROW row = cmyk ? cmykRow.data() : image.scanLine(y);
                jpeg_read_scanlines(&cinfo, &row, 1);
                QRgb *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; cmyk && x < size.width(); ++x)
                    pixels[x] = fromCmyk(&cmykRow[size_t(x) * 4], invertedCmyk);
            }
            jpeg_finish_decompress(&cinfo);
        }))
        failDecode(d.errors);

    Picture picture;
    picture.kind.fileFormat = PictureFormat::Jpeg;
    // Taken before the conversion to RGB32 on the next line, which would hide that the file was
    // grey.
    picture.kind.pixelFormat = image.format();
    picture.image = turnedUpright(image.convertToFormat(QImage::Format_RGB32), exifOrientation(exifOf(*variant)));
    if (picture.image.isNull())
        throw std::bad_alloc();
    picture.kind.variant = variant;
    return picture;
}

QByteArray JpegCodec::encodeOne(const Picture &picture) const
{
    const auto &variant = variantReadBy<JpegVariant>(*this, picture);
    const bool grey = variant.colourSpace == JCS_GRAYSCALE;
    const bool cmyk = isCmyk(variant.colourSpace);
    // A grey file is written from one channel again, so the working RGB32 picture first goes back
    // to its kind.
    const QImage image = grey ? restoreKind(picture.image, picture.kind).convertToFormat(QImage::Format_Grayscale8)
                              : picture.image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    const std::vector<Marker> markers = markersForResult(variant, image.size());
    JpegEncodeJob job;
    job.width = JDIMENSION(image.width());
    job.height = JDIMENSION(image.height());
    // Colour counts four although one byte is padding, as WorkingColourOrder has it; CMYK has its
    // four inks.
    job.inputComponents = grey ? 1 : 4;
    job.inputColourSpace = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : WorkingColourOrder;
    // The callbacks refer to variant, image and markers here, which therefore have to outlive the
    // call to parallelJpegEncode.
    job.configure = [&](jpeg_compress_struct &cinfo) { applyVariant(cinfo, variant); };
    job.writeMarkers = [&](jpeg_compress_struct &cinfo) {
        for (const Marker &marker : markers) {
            if (marker.kind == MarkerKind::Icc)
                jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(variant.icc.constData()),
                                       unsigned(variant.icc.size()));
            else
                jpeg_write_marker(&cinfo, marker.code, reinterpret_cast<const JOCTET *>(marker.data.constData()),
                                  unsigned(marker.data.size()));
        }
    };
    // Reads the shared image and writes only to the scratch it is given, so rows can be asked for
    // in any order. Grey and colour rows are returned without a copy; a CMYK row needs four bytes
    // of scratch a pixel.
    job.row = [&](int y, JSAMPLE *scratch) -> const JSAMPLE * {
        if (!cmyk)
            return image.constScanLine(y);
        const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            toInvertedCmyk(pixels[x], &scratch[size_t(x) * 4]);
        return scratch;
    };
    return parallelJpegEncode(job);
}
