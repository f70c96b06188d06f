#include "ParallelJpegDecode.h"

#include "JpegCompressor.h"
#include "JpegDecompressor.h"
#include "JpegStrips.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A strip that libjpeg would not write or read, with its message code.
struct StripRefused
{
    int code;
};

// Reads every row of the started-to-be cinfo, whose row 0 is picture row top; the
// picture rows from keepFrom to keepTo go where row says, the others into scratch.
void readRows(jpeg_decompress_struct &cinfo, JDIMENSION top, JDIMENSION keepFrom, JDIMENSION keepTo,
              const JpegRowPlace &row, JSAMPROW scratch)
{
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = top + cinfo.output_scanline;
        JSAMPROW target = y >= keepFrom && y < keepTo ? row(int(y)) : scratch;
        jpeg_read_scanlines(&cinfo, &target, 1);
    }
}

size_t rowBytes(const jpeg_decompress_struct &cinfo)
{
    // out_color_components is set only once decompression starts.
    const int components = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 4;
    return size_t(cinfo.image_width) * size_t(components);
}

bool decodedWhole(jpeg_decompress_struct &cinfo, JpegErrors &errors, const JpegRowPlace &row)
{
    std::vector<JSAMPLE> scratch(rowBytes(cinfo));
    return runJpegWork(errors, [&] {
        readRows(cinfo, 0, 0, cinfo.image_height, row, scratch.data());
        jpeg_finish_decompress(&cinfo);
    });
}

// The file decoded again from its start, the plain way, for what the strips cannot do.
bool decodedAfresh(const jpeg_decompress_struct &read, JpegErrors &errors, const QByteArray &file,
                   const JpegRowPlace &row)
{
    JpegDecompressor d;
    jpeg_decompress_struct &cinfo = d.cinfo;
    cinfo.err = installJpegErrors(d.errors);
    const bool decoded = runJpegWork(d.errors, [&] {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()),
                     static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = read.out_color_space;
    }) && decodedWhole(cinfo, d.errors, row);
    if (!decoded) {
        errors.code = d.errors.code;
        errors.corrupt = d.errors.corrupt;
    }
    return decoded;
}

// Whether every coefficient of every component has all its bits: a progressive file's
// last scans may leave some out, and libjpeg then smooths them across blocks.
bool everyCoefficientSent(const jpeg_decompress_struct &cinfo)
{
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] != 0)
                return false;
    return true;
}

using BlockRows = std::vector<std::vector<JBLOCKROW>>;

// A strip's coefficient arrays, each component's block rows in it and those rows
// padded to whole MCUs.
struct StripArrays
{
    explicit StripArrays(int components)
        : arrays(size_t(components))
        , blockRows(size_t(components))
        , paddedRows(size_t(components))
    {
    }
    std::vector<jvirt_barray_ptr> arrays;
    std::vector<JDIMENSION> blockRows, paddedRows;
};

JDIMENSION paddedWidth(const jpeg_component_info &component)
{
    const auto h = JDIMENSION(component.h_samp_factor);
    return (component.width_in_blocks + h - 1) / h * h;
}

// Writes the blocks of iMCU rows first to end as a file of their own, with the
// picture's quantisation tables and the quickest coding.
void writeStrip(const jpeg_decompress_struct &source, const BlockRows &blocks, int first, int end,
                StripArrays &strip, JpegCompressor &c)
{
    jpeg_compress_struct &cinfo = c.cinfo;
    const auto common = reinterpret_cast<j_common_ptr>(&cinfo);
    const auto rowsPerStripRow = JDIMENSION(source.max_v_samp_factor * DCTSIZE);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &c.output, &c.outputSize);
    jpeg_copy_critical_parameters(const_cast<j_decompress_ptr>(&source), &cinfo);
    cinfo.image_height =
        std::min(source.image_height, JDIMENSION(end) * rowsPerStripRow) - JDIMENSION(first) * rowsPerStripRow;
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info &component = source.comp_info[ci];
        const auto v = JDIMENSION(component.v_samp_factor);
        strip.blockRows[size_t(ci)] = std::min(component.height_in_blocks, JDIMENSION(end) * v) - JDIMENSION(first) * v;
        strip.paddedRows[size_t(ci)] = (strip.blockRows[size_t(ci)] + v - 1) / v * v;
        strip.arrays[size_t(ci)] = cinfo.mem->request_virt_barray(common, JPOOL_IMAGE, FALSE, paddedWidth(component),
                                                                  strip.paddedRows[size_t(ci)], v);
    }
    cinfo.mem->realize_virt_arrays(common);
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info &component = source.comp_info[ci];
        const JDIMENSION firstRow = JDIMENSION(first) * JDIMENSION(component.v_samp_factor);
        for (JDIMENSION r = 0; r < strip.paddedRows[size_t(ci)]; ++r) {
            JBLOCKROW row = cinfo.mem->access_virt_barray(common, strip.arrays[size_t(ci)], r, 1, TRUE)[0];
            // Padding blocks are never coded, but nothing should read garbage.
            const JDIMENSION copied = r < strip.blockRows[size_t(ci)] ? component.width_in_blocks : 0;
            if (copied)
                std::memcpy(row, blocks[size_t(ci)][firstRow + r], sizeof(JBLOCK) * copied);
            std::memset(row + copied, 0, sizeof(JBLOCK) * (paddedWidth(component) - copied));
        }
    }
    jpeg_write_coefficients(&cinfo, strip.arrays.data());
    jpeg_finish_compress(&cinfo);
}

void decodeStrip(const jpeg_decompress_struct &source, const BlockRows &blocks, const JpegStrip &strip,
                 const JpegRowPlace &row)
{
    const int rowsPerStripRow = source.max_v_samp_factor * DCTSIZE;
    const int first = std::max(strip.firstRow - 1, 0);
    const int end = std::min(strip.endRow + 1, int(source.total_iMCU_rows));
    JpegCompressor c;
    c.cinfo.err = installJpegErrors(c.errors);
    StripArrays arrays(source.num_components);
    if (!runJpegWork(c.errors, [&] { writeStrip(source, blocks, first, end, arrays, c); }))
        throw StripRefused{c.errors.code};

    std::vector<JSAMPLE> scratch(rowBytes(source));
    JpegDecompressor d;
    jpeg_decompress_struct &cinfo = d.cinfo;
    cinfo.err = installJpegErrors(d.errors);
    const JDIMENSION top = JDIMENSION(first * rowsPerStripRow);
    if (!runJpegWork(d.errors, [&] {
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, c.output, c.outputSize);
            jpeg_read_header(&cinfo, TRUE);
            cinfo.jpeg_color_space = source.jpeg_color_space;
            cinfo.out_color_space = source.out_color_space;
            cinfo.dct_method = source.dct_method;
            cinfo.do_fancy_upsampling = source.do_fancy_upsampling;
            readRows(cinfo, top, JDIMENSION(strip.firstRow * rowsPerStripRow),
                     std::min(source.image_height, JDIMENSION(strip.endRow * rowsPerStripRow)), row, scratch.data());
        }))
        throw StripRefused{d.errors.code};
}

} // namespace

bool parallelJpegDecode(jpeg_decompress_struct &cinfo, JpegErrors &errors, const QByteArray &file,
                        const JpegRowPlace &row, unsigned threads, ThreadStarter starter)
{
    const int rowsPerStripRow = cinfo.max_v_samp_factor * DCTSIZE;
    const std::vector<JpegStrip> strips =
        jpegStrips(cinfo.image_height, rowsPerStripRow, std::max(threads, 1u) * JpegStripsPerThread);
    if (strips.size() < 3 || threads < 2)
        return decodedWhole(cinfo, errors, row);

    jvirt_barray_ptr *arrays = nullptr;
    BlockRows blocks(size_t(cinfo.num_components));
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks[size_t(c)].resize(cinfo.comp_info[c].height_in_blocks);
    if (!runJpegWork(errors, [&] {
            arrays = jpeg_read_coefficients(&cinfo);
            for (int c = 0; c < cinfo.num_components; ++c)
                for (JDIMENSION r = 0; r < blocks[size_t(c)].size(); ++r)
                    blocks[size_t(c)][r] =
                        cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], r, 1, FALSE)[0];
        }))
        return false;
    if (cinfo.progressive_mode && !everyCoefficientSent(cinfo))
        return decodedAfresh(cinfo, errors, file, row);
    try {
        runStripTasks(strips.size(), threads, starter,
                      [&](size_t i) { decodeStrip(cinfo, blocks, strips[i], row); });
    } catch (const StripRefused &refusal) {
        if (isJpegOutOfMemory(refusal.code)) {
            errors.code = refusal.code;
            errors.corrupt = false;
            return false;
        }
        // Coefficients the quickest coding cannot hold, tables that change between
        // scans: the plain decode knows whether the file is good.
        return decodedAfresh(cinfo, errors, file, row);
    }
    return true;
}
