// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSpaceShare.h"

#include <jxl/thread_parallel_runner_cxx.h>

#include <new>
#include <system_error>

// libjxl's thread pool with a worker for every core (fewer under a tight limit on the
// address space), for one decode or encode.
inline JxlThreadParallelRunnerPtr jxlRunnerOnEveryCore()
{
    JxlThreadParallelRunnerPtr runner;
    try {
        runner = JxlThreadParallelRunnerMake(
            nullptr, threadsTheAddressSpaceAllows(unsigned(JxlThreadParallelRunnerDefaultNumWorkerThreads())));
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
