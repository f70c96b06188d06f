// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt blends wide fills and converts large images on the threads of its global pool: the
// scroll bar's first paint alone starts two of them. Each would reserve glibc's default
// stack of 8 MiB for a loop over rows with a few KiB of buffers, and under a limit on
// the address space that is room the picture needs. Sizes their stacks to that work and
// their number to the limit; once the application exists, before anything is painted.
void sizeQtWorkerThreads();
