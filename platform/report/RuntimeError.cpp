// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuntimeError.h"

#include <cstdio>

void writeRuntimeErrorLine(const RuntimeError &error)
{
    // From bytes made when the error was: writing the line needs no memory.
    std::fputs("vorlix: ", stderr);
    std::fputs(error.what(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}
