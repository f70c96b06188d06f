#include "EndProcessNow.h"

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VORLIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLIX_LEAK_CHECKED 1
#endif
#endif
#ifdef VORLIX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

void endProcessNow(int status)
{
#ifdef VORLIX_LEAK_CHECKED
    // The leak check runs at a normal exit, which this skips: everything still in use
    // is reachable from here, so only what was truly lost is reported.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    ::_exit(status);
}
