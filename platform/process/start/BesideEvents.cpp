// SPDX-License-Identifier: GPL-3.0-or-later
#include "BesideEvents.h"

#include <QEventLoop>

#include <exception>

#include <pthread.h>

void runBesideEvents(const char *threadName, const std::function<void()> &job)
{
    QEventLoop loop;
    std::exception_ptr failure;
    ThreadGroup worker;
    const bool started = worker.start([&] {
        ::pthread_setname_np(::pthread_self(), threadName);
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop ends once it runs, even if the job ends before it starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!started) {
        job();
        return;
    }
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
