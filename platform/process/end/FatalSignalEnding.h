// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the program ends when a thread of it crashes or aborts (a library's assertion,
// an uncaught exception, a fault in a codec's own threads): the save's temporary file
// is removed, one line says so ("vorlix: ended by SIGABRT; 'PATH' was not changed"),
// and the signal then takes its course, as a crash or a sanitizer's report, exactly as
// it would have without this ending.
class FatalSignalEnding
{
public:
    // Once the picture's path is known and while there is memory for the lines;
    // shownPath names the picture in them, escaped as the other lines are.
    static void start(const QString &shownPath);
};
