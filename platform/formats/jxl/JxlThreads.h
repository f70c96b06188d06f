// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSpaceShare.h"

#include <jxl/thread_parallel_runner_cxx.h>

#include <new>
#include <system_error>

// A worker for every core, fewer under a tight limit on the address space: the runner
// starts this many, and the room asked for an encode counts this many.
inline unsigned jxlWorkerCount()
{
    return threadsTheAddressSpaceAllows(unsigned(JxlThreadParallelRunnerDefaultNumWorkerThreads()));
}

// libjxl's thread pool for one decode or encode.
inline JxlThreadParallelRunnerPtr jxlRunnerOnEveryCore()
{
    JxlThreadParallelRunnerPtr runner;
    try {
        runner = JxlThreadParallelRunnerMake(nullptr, jxlWorkerCount());
    } catch (const std::system_error &) {
        // libjxl starts its workers as std::thread, and a worker refused its stack
        // comes out through the C interface as std::system_error, which a read would
        // otherwise report as a damaged file.
        throw std::bad_alloc();
    }
    if (!runner)
        throw std::bad_alloc();
    return runner;
}
