// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuntimeError.h"

#include "LibraryChatterSilenced.h"

void writeRuntimeErrorLine(const RuntimeError &error)
{
    // From bytes made when the error was: writing the line needs no memory.
    LibraryChatterSilenced::writeProgramsText("vorlix: ");
    LibraryChatterSilenced::writeProgramsText(error.what());
    LibraryChatterSilenced::writeProgramsText("\n");
}
