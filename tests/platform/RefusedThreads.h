// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ThreadGroup.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <system_error>

// What std::thread's constructor throws when the system will not start a thread.
enum class Refusal { ThreadLimit, OutOfMemory };

// A row of a table of refusals: the threads the system starts before it refuses.
struct FewerThreads
{
    const char *name;
    int allowed;
    Refusal refusal;
};

// Starts the first allowed threads and refuses every one after, as a system at its
// thread limit, or out of memory, does.
inline ThreadStarter startingOnly(int allowed, Refusal refusal = Refusal::ThreadLimit)
{
    auto left = std::make_shared<std::atomic<int>>(allowed);
    return [left, refusal](std::function<void()> body) {
        if (left->fetch_sub(1) <= 0) {
            if (refusal == Refusal::OutOfMemory)
                throw std::bad_alloc();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    };
}

inline ThreadStarter startingOnly(const FewerThreads &row)
{
    return startingOnly(row.allowed, row.refusal);
}

// While it lives, every thread the program's parts start comes to life through starter.
class ThreadsStartedBy
{
public:
    explicit ThreadsStartedBy(ThreadStarter starter) { ThreadGroup::startThreadsWith(std::move(starter)); }
    ~ThreadsStartedBy() { ThreadGroup::startThreadsWith({}); }
    ThreadsStartedBy(const ThreadsStartedBy &) = delete;
    ThreadsStartedBy &operator=(const ThreadsStartedBy &) = delete;
};
