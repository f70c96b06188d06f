#pragma once

#include <QString>

// The whole OK job as a user runs it: the dialog opened on path exactly as main() opens
// it, the scroll bar moved to the twist, OK pressed from inside the application's loop,
// and the loop run until the dialog ends the program. Answers the exit status the
// program would end with.
int runOkJob(const QString &path, int twist);
