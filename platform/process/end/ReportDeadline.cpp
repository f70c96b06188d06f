// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportDeadline.h"

#include "EndAtOnce.h"
#include "WaitingThread.h"

#include <condition_variable>
#include <mutex>
#include <new>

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
    const auto keep = [](void *kept) -> void * {
        keepDeadline(static_cast<Deadline *>(kept));
        return nullptr;
    };
    if (!startWaitingThread(keep, made)) {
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
