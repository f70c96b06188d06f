// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegTestJobs.h"

#include "PhotoLikePicture.h"

namespace {

// Supplies a table of JPEG variants and turns its rows into encode jobs. A row's settings are the
// JpegSettings defaults, changed where needed by a small captureless lambda passed through with().
// jobPicture and jobFor both decide from the row's colour space, one choosing the pixel layout and
// the other the component count and input colour space, so a change to one needs the same change
// in the other. The settings reach libjpeg later, when the job's configure callback is run on a
// compressor.
JpegSettings with(void (*change)(JpegSettings &))
{
    JpegSettings settings;
    change(settings);
    return settings;
}

// Progressive scans that send every coefficient but the AC's last bit.
const jpeg_scan_info ColourScansLeavingOut[]
    = {{3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {1}, 1, 63, 0, 1}, {1, {2}, 1, 63, 0, 1}};
// The last two numbers of a scan are the bit positions Ah and Al. With 0 and 1, coefficients 1 to
// 63 are sent without their lowest bit, and no refining scan follows: a 5 goes out as 2 and
// decodes as 4.
const jpeg_scan_info GreyScansLeavingOut[] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}};

} // namespace

// GoogleTest prints a failing parameter with this; otherwise it would dump the struct's bytes.
std::ostream &operator<<(std::ostream &out, const JpegJobRow &row)
{
    return out << row.name;
}

const std::vector<JpegJobRow> &jpegJobRows()
{
    // Built on the first call, so it is ready whatever order static objects in other files are
    // initialised in. Names become test names, so they must be unique and purely alphanumeric. At
    // 301 x 203 with 16 x 16 MCUs there are 19 columns and 13 rows, the last of each only partly
    // filled, and a restart every five MCUs drifts across row ends.
    static const std::vector<JpegJobRow> rows = {
        {"Sampled420", 301, 203, {}},
        {"Sampled422", 301, 203, with([](JpegSettings &s) { s.lumaVertical = 1; })},
        {"Sampled444", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = s.lumaVertical = 1; })},
        {"Sampled440", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = 1; })},
        {"Sampled411", 301, 203, with([](JpegSettings &s) { s.lumaHorizontal = 4, s.lumaVertical = 1; })},
        {"Grey", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_GRAYSCALE; })},
        {"RgbComponents", 301, 203,
         with([](JpegSettings &s) { s.colourSpace = JCS_RGB, s.lumaHorizontal = s.lumaVertical = 1; })},
        {"Cmyk", 301, 203,
         with([](JpegSettings &s) { s.colourSpace = JCS_CMYK, s.lumaHorizontal = s.lumaVertical = 1; })},
        {"Ycck", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_YCCK; })},
        {"Progressive420", 301, 203, with([](JpegSettings &s) { s.progressive = true; })},
        {"Progressive444", 301, 203,
         with([](JpegSettings &s) { s.progressive = true, s.lumaHorizontal = s.lumaVertical = 1; })},
        {"ProgressiveGrey", 301, 203,
         with([](JpegSettings &s) { s.progressive = true, s.colourSpace = JCS_GRAYSCALE; })},
        {"RestartEveryFiveMcus", 301, 203, with([](JpegSettings &s) { s.restartInterval = 5; })},
        {"RestartEveryRow", 301, 203, with([](JpegSettings &s) { s.restartInRows = 1; })},
        {"RestartEveryMcu", 301, 203, with([](JpegSettings &s) { s.restartInterval = 1; })},
        {"GreyWithRestarts", 301, 203,
         with([](JpegSettings &s) { s.colourSpace = JCS_GRAYSCALE, s.restartInterval = 7; })},
        {"YcckWithRestarts", 301, 203, with([](JpegSettings &s) { s.colourSpace = JCS_YCCK, s.restartInterval = 2; })},
        {"ProgressiveWithRestarts", 301, 203,
         with([](JpegSettings &s) { s.progressive = true, s.restartInterval = 3; })},
        {"Arithmetic", 301, 203, with([](JpegSettings &s) { s.arithmetic = true, s.optimise = false; })},
        {"ArithmeticProgressive", 301, 203,
         with([](JpegSettings &s) { s.arithmetic = true, s.optimise = false, s.progressive = true; })},
        {"StandardHuffmanTables", 301, 203, with([](JpegSettings &s) { s.optimise = false; })},
        {"FinestSteps", 301, 203, with([](JpegSettings &s) { s.quality = 100; })},
        {"CoarsestSteps", 301, 203, with([](JpegSettings &s) { s.quality = 1; })},
        {"FloatDct", 301, 203, with([](JpegSettings &s) { s.dct = JDCT_FLOAT; })},
        {"FastDct", 301, 203, with([](JpegSettings &s) { s.dct = JDCT_IFAST; })},
        {"ProgressiveWithCoefficientsLeftOut", 301, 203, with([](JpegSettings &s) { s.coefficientsLeftOut = true; })},
        {"SmoothedInput", 301, 203, with([](JpegSettings &s) { s.smoothing = 30; })},
        {"OnePixel", 1, 1, {}},
        {"OneMcuRowTall", 640, 16, {}},
        {"OneRowOverAnMcuRow", 97, 17, {}},
        {"TallAndNarrow", 9, 1000, {}},
        {"WholeMcus", 320, 240, {}},
    };
    return rows;
}

QImage jobPicture(const JpegJobRow &row)
{
    return photoLikePicture(row.width, row.height)
        .convertToFormat(row.settings.colourSpace == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

JpegEncodeJob jobFor(const JpegJobRow &row, const QImage &picture)
{
    // Copied, and captured by value below, so the job does not depend on the row staying alive.
    const JpegSettings settings = row.settings;
    const bool grey = settings.colourSpace == JCS_GRAYSCALE;
    const bool inks = settings.colourSpace == JCS_CMYK || settings.colourSpace == JCS_YCCK;
    JpegEncodeJob job;
    job.width = JDIMENSION(row.width);
    job.height = JDIMENSION(row.height);
    job.inputComponents = grey ? 1 : 4;
    // On a little-endian machine an RGB32 pixel lies in memory as blue, green, red, 255. An ink
    // job reads those same four bytes as C, M, Y and K, so colour (10, 20, 30) becomes inks 30,
    // 20, 10, 255.
    job.inputColourSpace = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_EXT_BGRX;
    job.configure = [settings](jpeg_compress_struct &cinfo) {
        // Comes first because it sets num_components and resets the sampling factors, which would
        // undo the assignments below.
        jpeg_set_colorspace(&cinfo, settings.colourSpace);
        // TRUE holds quantiser steps to 255, the baseline limit: at quality 1 a base step of 16
        // scales to 800 and is cut to 255.
        jpeg_set_quality(&cinfo, settings.quality, TRUE);
        cinfo.comp_info[0].h_samp_factor = settings.lumaHorizontal;
        cinfo.comp_info[0].v_samp_factor = settings.lumaVertical;
        // Also brings the K of YCCK down to 1 x 1, which jpeg_set_colorspace leaves at 2 x 2.
        for (int c = 1; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
        cinfo.optimize_coding = settings.optimise;
        cinfo.arith_code = settings.arithmetic;
        cinfo.restart_interval = settings.restartInterval;
        // When above zero, libjpeg derives the interval from it and overrides restart_interval:
        // one row of 19 MCUs gives 19.
        cinfo.restart_in_rows = settings.restartInRows;
        cinfo.smoothing_factor = settings.smoothing;
        cinfo.dct_method = settings.dct;
        // The script is chosen from the colour space and component count, so both must already be
        // set.
        if (settings.progressive)
            jpeg_simple_progression(&cinfo);
        // These scans split the coefficients, which is enough for libjpeg to code progressively
        // without the progressive setting. The counts must match the arrays, and the colour script
        // fits three components only.
        if (settings.coefficientsLeftOut) {
            cinfo.scan_info = settings.colourSpace == JCS_GRAYSCALE ? GreyScansLeavingOut : ColourScansLeavingOut;
            cinfo.num_scans = settings.colourSpace == JCS_GRAYSCALE ? 2 : 4;
        }
    };
    // Separate from configure because libjpeg accepts markers only after compression has started
    // and before the first scan line.
    job.writeMarkers = [](jpeg_compress_struct &cinfo) {
        static const char comment[] = "written in strips";
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(comment), sizeof(comment) - 1);
        // The zero byte inside the text is why the length comes from sizeof; strlen would stop
        // after six bytes. Here the closing zero is written too, unlike in the comment above.
        static const char application[] = "Vorlix\0strip test";
        jpeg_write_marker(&cinfo, JPEG_APP0 + 9, reinterpret_cast<const JOCTET *>(application), sizeof(application));
    };
    // Hands out the picture's own scan line and leaves the scratch buffer unused. constScanLine
    // does not detach the image, so the pixels are never copied.
    job.row = [&picture](int y, JSAMPLE *) { return picture.constScanLine(y); };
    return job;
}
