// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

// Gives the new file to descriptor `to` everything of the old one's at `from` that is
// not its contents: owner and group where the system allows, every mode bit, the ACL
// and the extended attributes this process may read and write. `fromStatus` is the
// old file's status. Returns 0, else the errno of the step that failed.
int copyFileAttributes(int from, const struct stat &fromStatus, int to);
