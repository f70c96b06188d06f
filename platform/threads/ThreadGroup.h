// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <thread>
#include <vector>

// How a worker thread comes to life.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// The worker threads of one job, joined when the group ends. A thread the system
// refuses (std::system_error, or no memory for its state) is not an error: start()
// answers false and the job goes on with the threads it has, down to none.
class ThreadGroup
{
public:
    ThreadGroup() = default;
    ~ThreadGroup() { join(); }
    ThreadGroup(const ThreadGroup &) = delete;
    ThreadGroup &operator=(const ThreadGroup &) = delete;

    bool start(std::function<void()> body);
    std::size_t size() const { return m_threads.size(); }
    void join();

    // Every group's threads from now on come to life through starter; empty, through
    // std::thread's own constructor, which is all the program ever uses. Tests set one
    // that refuses after a few threads, as a system at its thread limit does, so that
    // each fallback to fewer threads can be tried on the real job.
    static void startThreadsWith(ThreadStarter starter);

private:
    std::vector<std::thread> m_threads;
};
