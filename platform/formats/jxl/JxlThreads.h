// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSpaceShare.h"

#include <jxl/thread_parallel_runner_cxx.h>

#include <new>

// libjxl's thread pool with a worker for every core (fewer under a tight limit on the
// address space), for one decode or encode.
inline JxlThreadParallelRunnerPtr jxlRunnerOnEveryCore()
{
    JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(
        nullptr, threadsTheAddressSpaceAllows(unsigned(JxlThreadParallelRunnerDefaultNumWorkerThreads())));
    if (!runner)
        throw std::bad_alloc();
    return runner;
}
