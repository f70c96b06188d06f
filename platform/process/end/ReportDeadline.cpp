// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportDeadline.h"

#include "EndAtOnce.h"

#include <condition_variable>
#include <mutex>
#include <new>

#include <pthread.h>

namespace {

// Shared with the thread, which waits on it until the program ends: never destroyed,
// since a condition variable cannot be destroyed under a waiting thread.
struct Deadline
{
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool shown = false;
};

Deadline *deadline = nullptr;

// The thread only waits and ends the program: a small stack leaves it room to start
// where a default one of 8 MiB would not be given.
constexpr std::size_t DeadlineStackBytes = std::size_t(256) << 10;

void keepDeadline(Deadline *kept)
{
    std::unique_lock<std::mutex> held(kept->lock);
    kept->changed.wait(held, [kept] { return kept->asked; });
    if (!kept->changed.wait_for(held, ReportDeadline::Within, [kept] { return kept->shown; }))
        endAtOnce(1);
}

void update(bool Deadline::*flag)
{
    if (deadline == nullptr)
        return;
    const std::lock_guard<std::mutex> held(deadline->lock);
    deadline->*flag = true;
    deadline->changed.notify_all();
}

} // namespace

bool ReportDeadline::prepare()
{
    if (deadline != nullptr)
        return true;
    auto *made = new (std::nothrow) Deadline;
    if (made == nullptr)
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete made;
        return false;
    }
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, DeadlineStackBytes) == 0
        && pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0
        && pthread_create(
               &thread, &attributes,
               [](void *kept) -> void * {
                   keepDeadline(static_cast<Deadline *>(kept));
                   return nullptr;
               },
               made)
            == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete made;
        return false;
    }
    deadline = made;
    return true;
}

void ReportDeadline::start()
{
    update(&Deadline::asked);
}

void ReportDeadline::met()
{
    update(&Deadline::shown);
}
