// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndAtOnce.h"

#include "TemporaryFileRecord.h"

#include <unistd.h>

void endAtOnce(int status)
{
    // Must come first: nothing runs after _exit() to remove the file.
    TemporaryFileRecord::endSaves();
    ::_exit(status);
}
