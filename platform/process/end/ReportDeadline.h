// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// A failure's message box must be on the screen within a second of being asked for, or
// not at all: when memory has run out, Qt can wait for ever inside the window system
// while it makes the box's window. The line on standard error is written before the
// box is asked for, so ending the program with status 1 then says all there is to say.
class ReportDeadline
{
public:
    static constexpr std::chrono::milliseconds Within{1000};

    // Starts, while there is memory for it, the thread that keeps the deadline; false
    // when it cannot be started. Called again, it only says whether it was.
    static bool prepare();
    // From now on the box has Within to be shown.
    static void start();
    // The box is on the screen: it may stay there as long as the user likes.
    static void met();
};
