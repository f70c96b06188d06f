// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ThreadGroup.h"
#include "UsableCores.h"

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

// Input is cut into chunks of this many bytes, each compressed on its own.
inline constexpr qsizetype DeflateChunkBytes = 256 * 1024;

// The zlib stream (RFC 1950) of input at the given zlib level and strategy (zlib's
// Z_DEFAULT_STRATEGY, Z_FILTERED, ...), with zlib's largest memory level, compressed on up to
// threads threads: every chunk is deflated on its own with the 32 KiB of input before
// it as its dictionary and ends on a byte boundary with a sync flush, the last with the
// stream's end, so the chunks join into one standard stream whose Adler-32 is combined
// from theirs. What it costs in size is one empty block a chunk and the matches that
// would have reached back across a chunk's start further than its dictionary. Threads
// the system refuses are done without. Throws std::bad_alloc.
QByteArray parallelDeflate(QByteArrayView input, int level, int strategy = Z_DEFAULT_STRATEGY,
                           unsigned threads = usableCores());
