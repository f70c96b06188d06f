// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegEncodeJob.h"
#include "ThreadGroup.h"
#include "UsableCores.h"

#include <QByteArray>

// The file libjpeg writes for job with jpeg_start_compress, jpeg_write_scanlines and
// jpeg_finish_compress on one thread, byte for byte, made on up to threads threads
// when the file is one sequential Huffman scan (baseline or extended, optimised
// tables or given ones, with or without restarts). libjpeg has no call of its own
// for the forward DCT: the picture is cut into strips of whole iMCU rows (so no edge
// padding or downsampling crosses a cut), each compressed on its own with the
// file's quantisation and decoded back to its coefficients; the strips' symbols are
// counted, libjpeg makes the optimal tables from the sums and writes the header, and
// the strips are coded and joined. Other files are written by libjpeg alone. Threads
// the system refuses are done without. Throws EncodeFailure, or std::bad_alloc.
QByteArray parallelJpegEncode(const JpegEncodeJob &job, unsigned threads = usableCores());
