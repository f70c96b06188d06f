// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The start of every temporary file a save makes beside a picture.
inline constexpr char TemporaryFilePrefix[] = ".vorlix-";

// Removes from the open folder the temporary files that saves killed outright (by
// SIGKILL, or a power cut) left behind. A live save holds a lock on its file from the
// moment it is made, so a file nobody holds a lock on belongs to no running program;
// the instant between a live save's creating its file and locking it is told apart by
// the file being new and still empty.
void removeStaleTemporaryFiles(int folder);
