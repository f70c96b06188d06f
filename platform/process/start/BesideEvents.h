// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ThreadGroup.h"

#include <functional>

// Runs job on a worker thread while the calling thread goes on handling its events
// (paints, the window manager's pings, timers), and returns once the job is done,
// throwing what the job threw. Where no thread can be started the job runs here,
// without events meanwhile.
void runBesideEvents(const std::function<void()> &job);
