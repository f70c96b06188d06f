// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/thread_parallel_runner_cxx.h>

#include <new>

// libjxl's thread pool with a worker for every core, for one decode or encode.
inline JxlThreadParallelRunnerPtr jxlRunnerOnEveryCore()
{
    JxlThreadParallelRunnerPtr runner
        = JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!runner)
        throw std::bad_alloc();
    return runner;
}
