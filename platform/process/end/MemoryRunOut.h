// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RuntimeError.h"

// Memory running out where no code of the program's own can catch it: Qt failing to
// start a thread (it would wait for it for ever), or a std::bad_alloc that nothing
// caught (thrown in a library's own thread). The program then ends at once with status
// 1 and the line of the stage it was at: each stage of the run says what it was doing.
void reportWhenMemoryRunsOut(const RuntimeError &report);

// Writes the stage's line, removes a save's temporary file and ends with status 1.
// Once the run's failure has had its line, it ends without a second one.
[[noreturn]] void endForWantOfMemory();

// The run's failure has had its line: memory running out after it, in the box that
// shows it, ends the program without saying it again.
void failureAlreadySaid();

// From now on std::terminate ends as endForWantOfMemory for a std::bad_alloc, and by
// abort, without a word of its own, for anything else. First of all in main: until a
// stage has a report of its own, the line names the picture from the arguments' bytes,
// as "vorlix: cannot open 'PATH': there is not enough memory to show the dialog".
void endUncaughtExceptions(int argc, char **argv);
