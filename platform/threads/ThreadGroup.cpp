// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadGroup.h"

#include <mutex>
#include <new>
#include <system_error>

namespace {

std::mutex startersMutex;
ThreadStarter setStarter;

// Taken once a thread, so that a starter set meanwhile can never be half read.
ThreadStarter currentStarter()
{
    const std::lock_guard lock(startersMutex);
    return setStarter;
}

} // namespace

void ThreadGroup::startThreadsWith(ThreadStarter starter)
{
    const std::lock_guard lock(startersMutex);
    setStarter = std::move(starter);
}

bool ThreadGroup::start(std::function<void()> body)
{
    try {
        // Room first, so that a thread once running is always kept and joined.
        m_threads.reserve(m_threads.size() + 1);
        const ThreadStarter starter = currentStarter();
        m_threads.push_back(starter ? starter(std::move(body)) : std::thread(std::move(body)));
        return true;
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) { }
    return false;
}

void ThreadGroup::join()
{
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}
