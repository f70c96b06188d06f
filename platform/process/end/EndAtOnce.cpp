// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndAtOnce.h"

#include "TemporaryFileRecord.h"

#include <cstdlib>

#include <unistd.h>

// Ends the saves before the process goes, either directly ahead of _exit, which runs no atexit
// handlers, or from handlers registered for exit and quick_exit.
void endAtOnce(int status)
{
    TemporaryFileRecord::endSaves();
    ::_exit(status);
}

void endSavesAtAnyExit()
{
    const auto endSaves = [] { TemporaryFileRecord::endSavesUnlessEnded(); };
    std::atexit(endSaves);
    std::at_quick_exit(endSaves);
}
