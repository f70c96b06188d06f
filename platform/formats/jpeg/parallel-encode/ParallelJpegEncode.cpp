// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelJpegEncode.h"

#include "JpegCompressor.h"
#include "JpegDecompressor.h"
#include "JpegHuffmanScan.h"
#include "JpegStrips.h"

#include <jerror.h>

#include <algorithm>
#include <memory>
#include <vector>

// libjpeg's own table maker, which its optimising encoder calls with the counts it
// gathers: exported by the library, though declared only in its private headers.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL *table, long frequencies[]);

namespace {

// Creates c's compressor for height rows of job, set up as job says.
void prepare(JpegCompressor &c, const JpegEncodeJob &job, JDIMENSION height)
{
    jpeg_compress_struct &cinfo = c.cinfo;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &c.output, &c.outputSize);
    cinfo.image_width = job.width;
    cinfo.image_height = height;
    cinfo.input_components = job.inputComponents;
    cinfo.in_color_space = job.inputColourSpace;
    jpeg_set_defaults(&cinfo);
    job.configure(cinfo);
}

// One sequential Huffman scan, the case worth the strips: progression and arithmetic
// coding keep their own state from block to block across the whole picture, and
// smoothing the input reaches across a cut.
bool codedInStrips(const jpeg_compress_struct &cinfo)
{
    return cinfo.scan_info == nullptr && !cinfo.arith_code && cinfo.smoothing_factor == 0
        && cinfo.num_components <= MAX_COMPS_IN_SCAN;
}

QByteArray onOneThread(const JpegEncodeJob &job)
{
    JpegCompressor c;
    jpeg_compress_struct &cinfo = c.cinfo;
    std::vector<JSAMPLE> scratch(size_t(job.width) * size_t(job.inputComponents));
    if (!runJpegWork(c.errors, [&] {
            prepare(c, job, job.height);
            jpeg_start_compress(&cinfo, TRUE);
            job.writeMarkers(cinfo);
            while (cinfo.next_scanline < cinfo.image_height) {
                JSAMPROW row = const_cast<JSAMPROW>(job.row(int(cinfo.next_scanline), scratch.data()));
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
        }))
        failJpegEncode(isJpegOutOfMemory(c.errors.code));
    return QByteArray(reinterpret_cast<const char *>(c.output), qsizetype(c.outputSize));
}

// A strip is wanted only for its coefficients: coded the quickest way, with the
// standard Huffman tables jpeg_set_defaults put in, and with no header markers.
void codedPlainly(jpeg_compress_struct &cinfo)
{
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.write_JFIF_header = FALSE;
    cinfo.write_Adobe_marker = FALSE;
}

// Compresses the strip's rows as a file of its own, then decodes only its entropy
// coding: libjpeg gives its forward DCT and quantisation no other way. The answer
// holds the strip's blocks, which components' rows now point at.
std::unique_ptr<JpegDecompressor> stripBlocks(const JpegEncodeJob &job, const JpegStrip &strip, int rowsPerStripRow,
                                              std::vector<JpegScanComponent> &components)
{
    const JDIMENSION top = JDIMENSION(strip.firstRow) * JDIMENSION(rowsPerStripRow);
    const JDIMENSION bottom = std::min(job.height, JDIMENSION(strip.endRow) * JDIMENSION(rowsPerStripRow));
    std::vector<JSAMPLE> scratch(size_t(job.width) * size_t(job.inputComponents));
    JpegCompressor c;
    jpeg_compress_struct &cinfo = c.cinfo;
    if (!runJpegWork(c.errors, [&] {
            prepare(c, job, bottom - top);
            codedPlainly(cinfo);
            jpeg_start_compress(&cinfo, TRUE);
            for (JDIMENSION y = top; y < bottom; ++y) {
                JSAMPROW row = const_cast<JSAMPROW>(job.row(int(y), scratch.data()));
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
        }))
        failJpegEncode(isJpegOutOfMemory(c.errors.code));

    auto d = std::make_unique<JpegDecompressor>();
    jpeg_decompress_struct &dinfo = d->cinfo;
    dinfo.err = installJpegErrors(d->errors);
    if (!runJpegWork(d->errors, [&] {
            jpeg_create_decompress(&dinfo);
            jpeg_mem_src(&dinfo, c.output, c.outputSize);
            jpeg_read_header(&dinfo, TRUE);
            jvirt_barray_ptr *arrays = jpeg_read_coefficients(&dinfo);
            // configure is the caller's: a strip that came out otherwise than the
            // whole picture was laid out must not be pointed at past its place.
            if (size_t(dinfo.num_components) != components.size())
                ERREXIT(&dinfo, JERR_BAD_VIRTUAL_ACCESS);
            for (int c = 0; c < dinfo.num_components; ++c) {
                const jpeg_component_info &component = dinfo.comp_info[c];
                JpegScanComponent &whole = components[size_t(c)];
                const JDIMENSION first = JDIMENSION(strip.firstRow) * JDIMENSION(component.v_samp_factor);
                if (component.width_in_blocks != whole.widthInBlocks
                    || first + component.height_in_blocks > whole.heightInBlocks)
                    ERREXIT(&dinfo, JERR_BAD_VIRTUAL_ACCESS);
                for (JDIMENSION r = 0; r < component.height_in_blocks; ++r)
                    whole.rows[first + r] = dinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&dinfo),
                                                                          arrays[c], r, 1, FALSE)[0];
            }
        }))
        failJpegEncode(isJpegOutOfMemory(d->errors.code));
    return d;
}

// The optimal tables for the counts, made by libjpeg as its own optimising pass makes them.
void useOptimalTables(jpeg_compress_struct &cinfo, JpegSymbolCounts &counts)
{
    const auto common = reinterpret_cast<j_common_ptr>(&cinfo);
    std::array<bool, NUM_HUFF_TBLS> dcMade{}, acMade{};
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int dc = cinfo.comp_info[c].dc_tbl_no, ac = cinfo.comp_info[c].ac_tbl_no;
        if (!std::exchange(dcMade[size_t(dc)], true)) {
            if (!cinfo.dc_huff_tbl_ptrs[dc])
                cinfo.dc_huff_tbl_ptrs[dc] = jpeg_alloc_huff_table(common);
            jpeg_gen_optimal_table(&cinfo, cinfo.dc_huff_tbl_ptrs[dc], counts.dc[size_t(dc)].data());
        }
        if (!std::exchange(acMade[size_t(ac)], true)) {
            if (!cinfo.ac_huff_tbl_ptrs[ac])
                cinfo.ac_huff_tbl_ptrs[ac] = jpeg_alloc_huff_table(common);
            jpeg_gen_optimal_table(&cinfo, cinfo.ac_huff_tbl_ptrs[ac], counts.ac[size_t(ac)].data());
        }
    }
    cinfo.optimize_coding = FALSE;
}

// The file's bytes up to the end of its scan header, with the frame's height set to
// height: the header libjpeg wrote for the first rows alone is the whole picture's
// in everything else.
QByteArray headerWithHeight(const QByteArray &file, JDIMENSION height)
{
    constexpr int StartOfFrame = 0xC0, ExtendedStartOfFrame = 0xC1, StartOfScan = 0xDA;
    QByteArray header = file;
    qsizetype at = 2;
    while (at + 4 <= header.size() && quint8(header[at]) == 0xFF) {
        const int marker = quint8(header[at + 1]);
        const qsizetype length = quint8(header[at + 2]) << 8 | quint8(header[at + 3]);
        if ((marker == StartOfFrame || marker == ExtendedStartOfFrame) && at + 9 <= header.size()) {
            header[at + 5] = char(height >> 8);
            header[at + 6] = char(height & 0xFF);
        }
        at += 2 + length;
        if (marker == StartOfScan)
            return header.left(at);
    }
    failJpegEncode(false);
}

} // namespace

QByteArray parallelJpegEncode(const JpegEncodeJob &job, unsigned threads)
{
    JpegCompressor header;
    jpeg_compress_struct &cinfo = header.cinfo;
    if (!runJpegWork(header.errors, [&] { prepare(header, job, job.height); }))
        failJpegEncode(isJpegOutOfMemory(header.errors.code));
    if (!codedInStrips(cinfo))
        return onOneThread(job);
    // Each strip and the header are short enough for libjpeg, which would refuse the
    // whole picture's height.
    if (job.height > JPEG_MAX_DIMENSION)
        failJpegEncode(false);

    JpegHuffmanScan scan(cinfo);
    const int rowsPerStripRow = jpegRowsPerStripRow(cinfo.comp_info, cinfo.num_components);
    const std::vector<JpegStrip> strips
        = jpegStrips(job.height, rowsPerStripRow, std::max(threads, 1u) * JpegStripsPerThread);
    std::vector<std::unique_ptr<JpegDecompressor>> blocks(strips.size());
    runStripTasks(strips.size(), threads,
                  [&](size_t i) { blocks[i] = stripBlocks(job, strips[i], rowsPerStripRow, scan.components()); });

    JpegSymbolCounts counts;
    if (cinfo.optimize_coding) {
        std::vector<JpegSymbolCounts> stripCounts(strips.size());
        runStripTasks(strips.size(), threads, [&](size_t i) { stripCounts[i] = scan.counted(strips[i]); });
        for (const JpegSymbolCounts &strip : stripCounts)
            counts.add(strip);
    }

    // libjpeg writes the header, tables and markers, coding the first iMCU row with the
    // final tables on the way.
    const JDIMENSION headerRows = std::min(job.height, JDIMENSION(rowsPerStripRow));
    std::vector<JSAMPLE> scratch(size_t(job.width) * size_t(job.inputComponents));
    if (!runJpegWork(header.errors, [&] {
            if (cinfo.optimize_coding)
                useOptimalTables(cinfo, counts);
            cinfo.image_height = headerRows;
            jpeg_start_compress(&cinfo, TRUE);
            job.writeMarkers(cinfo);
            for (JDIMENSION y = 0; y < headerRows; ++y) {
                JSAMPROW row = const_cast<JSAMPROW>(job.row(int(y), scratch.data()));
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
        }))
        failJpegEncode(isJpegOutOfMemory(header.errors.code));
    scan.useTables(cinfo);

    std::vector<JpegStripBits> bits(strips.size());
    runStripTasks(strips.size(), threads, [&](size_t i) { bits[i] = scan.coded(strips[i]); });
    blocks.clear();

    QByteArray file = headerWithHeight(
        QByteArray(reinterpret_cast<const char *>(header.output), qsizetype(header.outputSize)), job.height);
    file += JpegHuffmanScan::joined(bits, threads);
    file += char(0xFF);
    file += char(JPEG_EOI);
    return file;
}
