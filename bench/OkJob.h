// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// When the job's moments happened, in microseconds of the system's wall clock, so that
// a caller outside the process can set them against its own launch and exit times.
struct OkJobTimes
{
    qint64 firstPaint = 0; // the window's first paint, just before OK is pressed
    qint64 okPressed = 0;
    // The longest time from OK to the end during which the dialog's thread handled no
    // event: what a user sees as a frozen window.
    double longestStallMs = 0;
    // The window's size in pixels, for a plain window of the same size to be timed against.
    int windowWidth = 0;
    int windowHeight = 0;
};

// The whole OK job as a user runs it: the dialog opened on path exactly as main() opens
// it, the scroll bar moved to the twist, OK pressed from inside the application's loop
// once the window has been painted, and the loop run until the dialog ends the program.
// Answers the exit status the program would end with; fills times when given.
int runOkJob(const QString &path, int twist, OkJobTimes *times = nullptr);
