#pragma once

#include "JpegErrors.h"
#include "ThreadGroup.h"

#include <QByteArray>

#include <functional>
#include <thread>

// Where pixel row y's samples go; called from several threads at once.
using JpegRowPlace = std::function<JSAMPROW(int y)>;

// Decodes the picture file whose header cinfo has read (its output colour space
// chosen; errors is cinfo's) into row: the pixels jpeg_start_decompress and
// jpeg_read_scanlines give on one thread, with the output stage (inverse DCT,
// upsampling, colour conversion) on up to threads threads. libjpeg cannot split its
// entropy decoding, which is done once, with jpeg_read_coefficients; the coefficients
// are cut into strips of whole iMCU rows, each with the iMCU row on either side of it
// so that upsampling at a cut sees what it sees in the whole picture, and each strip
// is written as a small file of its own and decoded. A progressive file that leaves
// some coefficients unsent (libjpeg then smooths across blocks) is decoded whole.
// Answers false, with errors saying why, where the one-thread decode would fail.
bool parallelJpegDecode(jpeg_decompress_struct &cinfo, JpegErrors &errors, const QByteArray &file,
                        const JpegRowPlace &row, unsigned threads = std::thread::hardware_concurrency(),
                        ThreadStarter starter = {});
