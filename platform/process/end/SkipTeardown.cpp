// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkipTeardown.h"

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VORLIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLIX_LEAK_CHECKED 1
#endif
#endif

void skipTeardown([[maybe_unused]] int status)
{
#ifndef VORLIX_LEAK_CHECKED
    // _exit flushes no stdio buffers and runs no atexit handlers, so all open output streams are
    // written out first.
    std::fflush(nullptr);
    ::_exit(status);
#endif
}
