// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The only command texts that are not a picture's path: the whole text one of these
// words while no file of that name exists. A file really named so still opens.
enum class CommandWord { None, Help, Version };

CommandWord commandWord(const QString &commandLine);

// Prints the usage or the version on standard output, in the user's language, and
// answers the exit status. Needs no display.
int printCommandWord(CommandWord word, char **argv);
