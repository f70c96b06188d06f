// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadGroup.h"

#include <new>
#include <system_error>

ThreadGroup::ThreadGroup(ThreadStarter starter)
    : m_starter(std::move(starter))
{ }

bool ThreadGroup::start(std::function<void()> body)
{
    try {
        // Room first, so that a thread once running is always kept and joined.
        m_threads.reserve(m_threads.size() + 1);
        m_threads.push_back(m_starter ? m_starter(std::move(body)) : std::thread(std::move(body)));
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
