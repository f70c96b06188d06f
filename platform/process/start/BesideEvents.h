// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ThreadGroup.h"

#include <functional>

// Runs job on a worker thread while the calling thread goes on handling its events
// (paints, the window manager's pings, timers), and returns once the job is done,
// throwing what the job threw. Where no thread can be started the job runs here,
// without events meanwhile. The thread is named threadName (at most 15 bytes), so that
// top -H, a debugger or a test watching from outside can tell its work from the rest.
void runBesideEvents(const char *threadName, const std::function<void()> &job);
