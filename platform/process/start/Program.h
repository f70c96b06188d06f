// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The command-line argument text: everything after the program's own name, the
// arguments joined with single spaces, nothing removed. A path with spaces therefore
// arrives whole whether the caller quoted it or not.
QString Command(int argc, char **argv);

// False when the text cannot name the file the caller meant: file names are bytes,
// and one that is not valid UTF-8 does not survive the way to text and back.
bool CommandNamesFileExactly(int argc, char **argv, const QString &command);

// Runs the pending window events, paints included, and returns.
void DoEvents();
