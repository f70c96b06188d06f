// SPDX-License-Identifier: GPL-3.0-or-later
#include "StripTasks.h"

#include "ThreadGroup.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

// Threads draw indexes from one shared counter, so a slow task holds up only the thread running
// it. The helpers are joined at the end of the inner block, before the stored exception is read.
void runStripTasks(size_t count, unsigned threads, const std::function<void(size_t)> &task)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex firstFailure;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t i; !failed && (i = next.fetch_add(1)) < count;)
                task(i);
        } catch (...) {
            const std::lock_guard lock(firstFailure);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    {
        ThreadGroup helpers;
        // The calling thread is one of the threads: 3 tasks on 8 threads start 2 helpers, 0 tasks
        // none.
        const size_t helperCount = std::min(count, size_t(std::max(threads, 1u))) - (count > 0);
        for (size_t i = 0; i < helperCount && helpers.start(work); ++i) { }
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}
