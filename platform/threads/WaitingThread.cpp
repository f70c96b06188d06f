// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitingThread.h"

#include <cstddef>

#include <pthread.h>

namespace {
// Waiting, unlinking a file, writing a line and ending take a few KiB of frames; this
// is many times that, with room for the libraries' thread-local storage, which glibc
// places on the stack too.
constexpr std::size_t WaitingStackBytes = std::size_t(64) << 10;
} // namespace

bool startWaitingThread(void *(*body)(void *), void *argument) noexcept
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, WaitingStackBytes) == 0
        && pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0
        && pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}
