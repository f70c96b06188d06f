// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibjpegOnOneThread.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Encodes a job with plain libjpeg calls, row by row into memory, as a reference file to compare
// another encode with. The job supplies the settings, markers and rows through its callbacks.
QByteArray libjpegOnOneThread(const JpegEncodeJob &job)
{
    // libjpeg's own error handler, which ends the process: the oracle never meets a
    // job the encode under test is meant to refuse.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *output = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, libjpeg allocates the memory itself and leaves freeing it to
    // the caller.
    jpeg_mem_dest(&cinfo, &output, &size);
    cinfo.image_width = job.width;
    cinfo.image_height = job.height;
    cinfo.input_components = job.inputComponents;
    cinfo.in_color_space = job.inputColourSpace;
    jpeg_set_defaults(&cinfo);
    // After the defaults, which would otherwise overwrite the job's settings.
    job.configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must follow the start and precede the first row.
    job.writeMarkers(cinfo);
    std::vector<JSAMPLE> scratch(size_t(job.width) * size_t(job.inputComponents));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job.row(int(cinfo.next_scanline), scratch.data()));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray file(reinterpret_cast<const char *>(output), qsizetype(size));
    std::free(output);
    return file;
}
