// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsableCores.h"

#include <algorithm>
#include <thread>

#include <sched.h>

unsigned usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A set wider than cpu_set_t holds (over 1024 cores) is refused here; the machine's
    // count is the best guess left then.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}
