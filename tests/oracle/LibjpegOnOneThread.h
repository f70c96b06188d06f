// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegEncodeJob.h"

#include <QByteArray>

// The file libjpeg writes for job the plain way, on one thread: jpeg_start_compress,
// the markers, every row through jpeg_write_scanlines, jpeg_finish_compress.
QByteArray libjpegOnOneThread(const JpegEncodeJob &job);
