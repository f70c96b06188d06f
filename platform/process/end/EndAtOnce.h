// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the program at once with status, no destructor run: for a failure after which Qt
// is not sound, or nothing may wait any more. A save's new file that has not yet taken
// the picture's place is removed first, so the folder is left as it was.
[[noreturn]] void endAtOnce(int status);

// From now on an exit() that no code of the program's own makes (a library's, on a
// failure it deems fatal) removes a save's temporary file first, as endAtOnce does.
void endSavesAtAnyExit();
