// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

// Runs task(i) for i from 0 to count - 1 on up to threads threads, this one among them,
// taking them in order. The first exception a task throws stops the tasks not yet
// begun and is thrown again here once every thread is done. Threads the system
// refuses are done without.
void runStripTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)> &task);
