// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <ctime>

// The text of a Trash info file, as desktops read it to restore a file: the absolute
// path the file came from, percent-encoded byte for byte with '/' kept, and the moment
// it was thrown away in local time.
QByteArray trashInfoText(const QByteArray &absolutePath, std::time_t deletion);

// The name under which a file called name is kept in the Trash, for the attempt-th try
// (1 first): name itself, then "stem.2.ext", "stem.3.ext" ..., the stem cut (between
// characters) so that the info file's name, longer by ".trashinfo", stays within
// longestName bytes.
QByteArray trashName(const QByteArray &name, int attempt, long longestName);

inline constexpr char TrashInfoSuffix[] = ".trashinfo";
