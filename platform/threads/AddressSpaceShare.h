// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// What a limit on the address space (ulimit -v) leaves for the threads of the program
// and of its libraries. Every thread reserves its whole stack, and glibc gives each new
// thread a malloc arena of its own, 64 MiB of addresses, up to eight a core: under a
// tight limit the codecs' threads would take the room their pictures need, and some of
// their libraries hang or crash when an allocation fails in a thread of their own.
// Without a limit both leave everything as it is.

// Caps malloc's arenas at what an eighth of the limit holds (one at the least); first
// of all in main, before any thread is started.
void limitMallocArenasToAddressSpace();

// wanted, or fewer when the threads' stacks, of stackBytes each (0: the stack a thread
// is given when it does not ask), would take more than an eighth of the limit; one at
// the least.
unsigned threadsTheAddressSpaceAllows(unsigned wanted, std::size_t stackBytes = 0);
