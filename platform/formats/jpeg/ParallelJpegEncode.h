#pragma once

#include "JpegEncodeJob.h"
#include "ThreadGroup.h"

#include <QByteArray>

#include <thread>

// The file libjpeg writes for job with jpeg_start_compress, jpeg_write_scanlines and
// jpeg_finish_compress on one thread, byte for byte, made on up to threads threads.
// libjpeg has no call of its own for the forward DCT, but its transcoder takes
// coefficients: the picture is cut into strips of whole iMCU rows (so no edge padding
// or downsampling crosses a cut), each strip is compressed on its own with the
// file's quantisation and the quickest coding, and decoded back to its coefficients;
// the whole picture's coefficients are then coded once, on this thread, with the
// job's own coding (optimised Huffman tables, progression, restart interval,
// arithmetic coding) and markers. Threads the system refuses are done without.
// Throws EncodeFailure, or std::bad_alloc.
QByteArray parallelJpegEncode(const JpegEncodeJob &job, unsigned threads = std::thread::hardware_concurrency(),
                              ThreadStarter starter = {});
