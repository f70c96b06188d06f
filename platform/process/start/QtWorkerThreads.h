// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Qt blends wide fills and converts large images on worker threads: the scroll bar's
// first paint alone starts two or three. Qt 6.4 takes them from its global pool, whose
// stacks can be sized; Qt 6.8 from a pool of its own, whose threads take the stack of a
// thread that asks for none. Either way each would reserve glibc's default of 8 MiB for
// a loop over rows with a few KiB of buffers, and under a limit on the address space
// that is room the picture needs.
class QtWorkerThreads
{
public:
    // Once the application exists, before anything is painted: the global pool's
    // stacks, and their number to the limit's share.
    static void sizeGlobalPool();
    // Runs paint with small stacks as the default, so that the workers it starts are
    // small whichever pool they come from.
    static void paintOnSmallStacks(const std::function<void()> &paint);
};
