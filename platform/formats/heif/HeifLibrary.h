// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libheif finds its decoders and encoders (x265, libaom, dav1d, libde265) as plug-ins
// it loads the first time it is used. A plug-in that cannot be mapped for want of
// address space is left out with a line of libheif's own on standard error, and its
// files then read as damaged or cannot be written: so the room they take is asked for
// first, and a shortage is std::bad_alloc, reported as such. Called before each use;
// loads them once.
void loadHeifPlugins();

// The memory libheif's codecs freed given back to the system. Their threads free into
// malloc arenas of their own, where glibc keeps it for that arena alone: an encode
// after a decode, or after another encode on other threads, would need it all again.
void giveBackCodecMemory();

// How many threads libheif's decoders and encoders take: one a core, as many as the
// address space leaves room for.
int heifThreadCount();
