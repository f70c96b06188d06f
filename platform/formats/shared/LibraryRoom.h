// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Some codec libraries hang, abort or crash, in threads of their own, when one of
// their allocations is refused (x265 waits for ever in Encoder::create, libaom and
// libjxl fault in their workers): nothing the codec does around the call can catch
// that. So before such a call the memory it will take at most is asked for once and
// given back at once; where there is not that much, std::bad_alloc is thrown, and the
// shortage is reported as such instead.
void requireRoomFor(std::size_t bytes);
// Whether that much could be taken now: for work that can be done by fewer workers
// when it cannot.
bool hasRoomFor(std::size_t bytes);

// Whether a library's failure is most likely memory's: libraries report running out of
// memory in their own threads or plug-ins as any other error (a damaged file, a failed
// encode). True when not even ShortOfMemoryMargin is free once the library has given
// back what it held; a damaged file read with memory to spare stays damaged.
inline constexpr std::size_t ShortOfMemoryMargin = std::size_t(128) << 20;
bool memoryIsShort();
