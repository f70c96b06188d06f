// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the program ends at SIGTERM, SIGINT or SIGHUP (a desktop logging out sends the
// first and the last to every program): at any moment, with the picture either as it
// was or wholly the new one, no temporary file left beside it, one line on standard
// error and exit status 128 + the signal's number.
//
// The signals are blocked in every thread and taken by one thread of their own, which
// waits for them and does the ending itself. It needs neither the dialog's thread, which
// may be deep in a ring of the walk, nor a signal handler's few safe calls, so it can
// take the save's record of its temporary file and remove the file.
class SignalEnding
{
public:
    // First of all in main, before any thread is started: each thread inherits the block.
    static void blockEndingSignals();

    // Starts the thread that waits for the signals; shownPath names the picture in the
    // line, escaped as the other lines are. False when no thread can be started (no
    // memory for its stack): the signals are then let through, to end the program as
    // the system does.
    static bool start(const QString &shownPath);

    // For the very end of the program: a signal that has come but that the thread has
    // not yet taken still ends the program as its own, with its status and line,
    // rather than losing the race to an ending that would not report it.
    static void yieldToArrivedSignal();
};
