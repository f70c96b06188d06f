#pragma once

#include <QString>

// Keeps Qt's own messages (a missing XDG_RUNTIME_DIR, a plug-in's complaint) off
// standard error, which holds exactly one line for a failure and nothing on success;
// with VORLIX_DEBUG set in the environment they are written there as Qt would.
// A fatal one, after which Qt would abort, ends the program with status 1 and the
// line that the dialog for path cannot be shown.
void routeQtMessages(const QString &path);
