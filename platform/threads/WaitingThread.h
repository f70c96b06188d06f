// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starts a detached thread that runs body(argument) on a small stack, for a thread that
// only waits and then ends the program: such a thread needs a few pages, and a stack of
// glibc's default 8 MiB is address space taken for nothing, which under a limit the
// picture needs, and which a tight limit would refuse the thread altogether. False,
// with nothing started, when the system refuses the thread.
bool startWaitingThread(void *(*body)(void *), void *argument) noexcept;
