// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the process at once with the given status, once whatever it printed is out:
// nothing is torn down, neither the window nor the display connection nor the fonts
// and libraries, which the system takes back whole far faster. Only for the very end,
// when every file is safe on the disk and no other thread writes anything.
//
// Returns, and the caller ends as usual, only in a build checked for leaks: libraries
// such as fontconfig keep some of their memory in forms the check cannot follow until
// their teardown frees it.
void skipTeardown(int status);
