/*
 * Splits the costly part of JPEG encoding among threads and keeps the final coding on one. The
 * calling thread sets up the final compressor and allocates its coefficient arrays before a helper
 * starts. Each thread then claims strips from an atomic counter and copies their coefficients into
 * those arrays, which need no lock because strips cover separate block rows. Only after the
 * helpers' scope has ended does the calling thread code the arrays into the finished file. A
 * failure in one strip sets a shared flag that makes the whole encode throw.
 */
#include "ParallelJpegEncode.h"

#include "JpegCompressor.h"
#include "JpegDecompressor.h"
#include "JpegStrips.h"
#include "PictureCodec.h"

#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace {

// Rounds up, so a partly filled block counts: 17 by 8 gives (17 + 7) / 8 = 3. The long long
// parameters leave room for a width multiplied by a sampling factor.
JDIMENSION dividedUp(long long value, long long by)
{
    return JDIMENSION((value + by - 1) / by);
}

// One component's coefficients for the whole picture, in an array of the final
// compressor's (jpeg_write_coefficients takes nothing else), and each block row's
// place in it, padded to whole MCUs as libjpeg pads them.
struct ComponentBlocks
{
    // Belongs to the compressor's image pool, so it is valid only as long as that compressor is.
    jvirt_barray_ptr array = nullptr;
    JDIMENSION widthInBlocks = 0, heightInBlocks = 0;
    int horizontalSampling = 1, verticalSampling = 1;
    // Direct pointers, so threads need not call access_virt_barray, which changes the array's own
    // bookkeeping.
    std::vector<JBLOCKROW> rows;
};

// Serves the whole picture and each strip alike, with only the height differing, so that both get
// the same sampling and quantisation. The colour space must be set before jpeg_set_defaults, which
// reads it, and configure must come last or the defaults would overwrite its choices.
void describe(jpeg_compress_struct &cinfo, const JpegEncodeJob &job, JDIMENSION height)
{
    cinfo.image_width = job.width;
    cinfo.image_height = height;
    cinfo.input_components = job.inputComponents;
    cinfo.in_color_space = job.inputColourSpace;
    jpeg_set_defaults(&cinfo);
    job.configure(cinfo);
}

// A strip is wanted only for its coefficients: coded the quickest way, with the
// standard Huffman tables jpeg_set_defaults put in, and with no header markers.
void codedPlainly(jpeg_compress_struct &cinfo)
{
    // Without a scan script libjpeg writes one sequential scan, even if configure asked for
    // progression.
    cinfo.scan_info = nullptr;
    cinfo.num_scans = 0;
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    // Both are cleared because a nonzero restart_in_rows makes libjpeg work out restart_interval
    // anew.
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.write_JFIF_header = FALSE;
    cinfo.write_Adobe_marker = FALSE;
}

// libjpeg's own sizes, which it works out only once compression starts.
std::vector<ComponentBlocks> blockLayout(const jpeg_compress_struct &cinfo)
{
    int widest = 1, tallest = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        widest = std::max(widest, cinfo.comp_info[c].h_samp_factor);
        tallest = std::max(tallest, cinfo.comp_info[c].v_samp_factor);
    }
    std::vector<ComponentBlocks> blocks(size_t(cinfo.num_components));
    for (int c = 0; c < cinfo.num_components; ++c) {
        ComponentBlocks &component = blocks[size_t(c)];
        component.horizontalSampling = cinfo.comp_info[c].h_samp_factor;
        component.verticalSampling = cinfo.comp_info[c].v_samp_factor;
        // With 4:2:0 sampling and a width of 100, luma gets 200 / 16 rounded up, 13 blocks, and
        // chroma 100 / 16 rounded up, 7.
        component.widthInBlocks =
            dividedUp(static_cast<long long>(cinfo.image_width) * component.horizontalSampling, widest * DCTSIZE);
        component.heightInBlocks =
            dividedUp(static_cast<long long>(cinfo.image_height) * component.verticalSampling, tallest * DCTSIZE);
        // Rounded up to whole MCUs: 13 block rows at a vertical factor of 2 make 14 entries.
        component.rows.resize(dividedUp(component.heightInBlocks, component.verticalSampling)
                              * size_t(component.verticalSampling));
    }
    return blocks;
}

// Makes the arrays and notes where each block row lies. Padding blocks are never
// coded (libjpeg makes its own at the edges) but are zeroed so nothing reads garbage.
void placeBlocks(jpeg_compress_struct &cinfo, std::vector<ComponentBlocks> &blocks)
{
    const auto common = reinterpret_cast<j_common_ptr>(&cinfo);
    for (ComponentBlocks &component : blocks) {
        const JDIMENSION paddedWidth = dividedUp(component.widthInBlocks, component.horizontalSampling)
            * JDIMENSION(component.horizontalSampling);
        // The FALSE asks for no zeroing, which is why the padding is cleared by hand below.
        component.array = cinfo.mem->request_virt_barray(common, JPOOL_IMAGE, FALSE, paddedWidth,
                                                         JDIMENSION(component.rows.size()),
                                                         JDIMENSION(component.verticalSampling));
    }
    // Memory is allocated here for the arrays requested so far, so every request must come first
    // and every access after.
    cinfo.mem->realize_virt_arrays(common);
    for (ComponentBlocks &component : blocks) {
        const JDIMENSION paddedWidth = dividedUp(component.widthInBlocks, component.horizontalSampling)
            * JDIMENSION(component.horizontalSampling);
        for (JDIMENSION r = 0; r < component.rows.size(); ++r) {
            // Visiting every row in ascending order with writable TRUE also marks it as defined;
            // libjpeg would otherwise refuse to read it in jpeg_write_coefficients. Keeping the
            // pointer relies on the whole array staying in memory.
            JBLOCKROW row = cinfo.mem->access_virt_barray(common, component.array, r, 1, TRUE)[0];
            component.rows[r] = row;
            // A row below the real blocks is padding from its start; other rows have it only at
            // the right, such as block 13 of a row 13 wide padded to 14.
            const JDIMENSION firstPadding = r < component.heightInBlocks ? component.widthInBlocks : 0;
            std::memset(row + firstPadding, 0, sizeof(JBLOCK) * (paddedWidth - firstPadding));
        }
    }
}

// Compresses the strip's rows as a file of its own, then decodes only its entropy
// coding, into the strip's place among the whole picture's blocks. Answers libjpeg's
// message code when it fails.
std::optional<int> encodeStrip(const JpegEncodeJob &job, const JpegStrip &strip, int rowsPerStripRow,
                               std::vector<ComponentBlocks> &blocks, JSAMPLE *scratch)
{
    // With 16 pixel rows to a strip row, strip rows 2 up to 5 are pixel rows 32 up to 80. The last
    // strip stops at the picture's height, so libjpeg pads its bottom edge as it would the whole
    // picture's.
    const JDIMENSION top = JDIMENSION(strip.firstRow) * JDIMENSION(rowsPerStripRow);
    const JDIMENSION bottom = std::min(job.height, JDIMENSION(strip.endRow) * JDIMENSION(rowsPerStripRow));
    JpegCompressor c;
    jpeg_compress_struct &cinfo = c.cinfo;
    cinfo.err = installJpegErrors(c.errors);
    if (!runJpegWork(c.errors, [&] {
            jpeg_create_compress(&cinfo);
            jpeg_mem_dest(&cinfo, &c.output, &c.outputSize);
            describe(cinfo, job, bottom - top);
            codedPlainly(cinfo);
            // TRUE writes all the tables, so the strip's file can be read on its own.
            jpeg_start_compress(&cinfo, TRUE);
            for (JDIMENSION y = top; y < bottom; ++y) {
                JSAMPROW row = const_cast<JSAMPROW>(job.row(int(y), scratch));
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
        }))
        return c.errors.code;

    // Reads from c's output buffer, so c must stay alive until the coefficients are copied.
    JpegDecompressor d;
    jpeg_decompress_struct &dinfo = d.cinfo;
    dinfo.err = installJpegErrors(d.errors);
    if (!runJpegWork(d.errors, [&] {
            jpeg_create_decompress(&dinfo);
            jpeg_mem_src(&dinfo, c.output, c.outputSize);
            jpeg_read_header(&dinfo, TRUE);
            // Undoes the entropy coding alone, so the quantised values come back exactly, with no
            // rounding from an inverse DCT.
            jvirt_barray_ptr *arrays = jpeg_read_coefficients(&dinfo);
            // configure is the caller's: a strip that came out otherwise than the
            // whole picture was laid out must not be copied past its place.
            if (size_t(dinfo.num_components) != blocks.size())
                ERREXIT(&dinfo, JERR_BAD_VIRTUAL_ACCESS);
            for (int c = 0; c < dinfo.num_components; ++c) {
                const jpeg_component_info &component = dinfo.comp_info[c];
                ComponentBlocks &whole = blocks[size_t(c)];
                // Strip row 2 starts at block row 4 for a component with vertical factor 2, and at
                // block row 2 for one with factor 1.
                const JDIMENSION first = JDIMENSION(strip.firstRow) * JDIMENSION(component.v_samp_factor);
                if (component.width_in_blocks != whole.widthInBlocks
                    || first + component.height_in_blocks > whole.heightInBlocks)
                    ERREXIT(&dinfo, JERR_BAD_VIRTUAL_ACCESS);
                for (JDIMENSION r = 0; r < component.height_in_blocks; ++r) {
                    const JBLOCKROW source = dinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&dinfo),
                                                                           arrays[c], r, 1, FALSE)[0];
                    std::memcpy(whole.rows[first + r], source, sizeof(JBLOCK) * whole.widthInBlocks);
                }
            }
        }))
        return d.errors.code;
    return std::nullopt;
}

[[noreturn]] void failEncode(bool outOfMemory)
{
    if (outOfMemory)
        throw std::bad_alloc();
    throw EncodeFailure(QStringLiteral("the picture could not be encoded as JPEG"));
}

} // namespace

QByteArray parallelJpegEncode(const JpegEncodeJob &job, unsigned threads, ThreadStarter starter)
{
    JpegCompressor c;
    jpeg_compress_struct &cinfo = c.cinfo;
    cinfo.err = installJpegErrors(c.errors);
    std::vector<ComponentBlocks> blocks;
    // The layout reads the component table that describe fills, and the allocation runs in here so
    // that libjpeg's errors are caught.
    if (!runJpegWork(c.errors, [&] {
            jpeg_create_compress(&cinfo);
            jpeg_mem_dest(&cinfo, &c.output, &c.outputSize);
            describe(cinfo, job, job.height);
            blocks = blockLayout(cinfo);
            placeBlocks(cinfo, blocks);
        }))
        failEncode(isJpegOutOfMemory(c.errors.code));

    const int rowsPerStripRow = jpegRowsPerStripRow(cinfo.comp_info, cinfo.num_components);
    // Smoothing the input would reach across a cut, so a smoothed picture is one strip.
    const std::vector<JpegStrip> strips =
        jpegStrips(job.height, rowsPerStripRow, cinfo.smoothing_factor ? 1 : std::max(threads, 1u) * JpegStripsPerThread);
    // fetch_add hands each strip index to one thread only, whatever order the threads run in.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false}, outOfMemory{false};
    // Runs on the helpers and on the calling thread. The scratch row is allocated inside the try
    // because an exception leaving a thread's function would end the program.
    const auto work = [&] {
        try {
            std::vector<JSAMPLE> scratch(size_t(job.width) * size_t(job.inputComponents));
            // The flag is tested before a strip is claimed: after a failure, strips under way
            // finish but no thread takes another.
            for (size_t i; !failed && (i = next.fetch_add(1)) < strips.size();) {
                if (const std::optional<int> code = encodeStrip(job, strips[i], rowsPerStripRow, blocks, scratch.data())) {
                    outOfMemory = outOfMemory || isJpegOutOfMemory(*code);
                    failed = true;
                }
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
            failed = true;
        }
    };
    {
        ThreadGroup helpers(std::move(starter));
        // The calling thread does a share itself, so 8 threads and 3 strips need 2 helpers. A
        // thread count of 0, which hardware_concurrency may give, is treated as 1.
        const size_t helperCount = std::min(strips.size() - 1, size_t(std::max(threads, 1u)) - 1);
        for (size_t i = 0; i < helperCount && helpers.start(work); ++i) {
        }
        // This thread works until no strip is left, so the picture is completed even if no helper
        // could be started.
        work();
    }
    if (failed)
        failEncode(outOfMemory);

    std::vector<jvirt_barray_ptr> arrays;
    for (const ComponentBlocks &component : blocks)
        arrays.push_back(component.array);
    if (!runJpegWork(c.errors, [&] {
            // This compressor never went through codedPlainly, so the job's own coding applies.
            // Markers must be written between this call and jpeg_finish_compress, which does the
            // entropy coding.
            jpeg_write_coefficients(&cinfo, arrays.data());
            job.writeMarkers(cinfo);
            jpeg_finish_compress(&cinfo);
        }))
        failEncode(isJpegOutOfMemory(c.errors.code));
    // QByteArray copies the bytes here, so the result outlives the compressor's buffer.
    return QByteArray(reinterpret_cast<const char *>(c.output), qsizetype(c.outputSize));
}
