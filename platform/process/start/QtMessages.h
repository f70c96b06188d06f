// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Keeps Qt's own messages (a missing XDG_RUNTIME_DIR, a plug-in's complaint) off
// standard error, which holds exactly one line for a failure and nothing on success;
// with VORLIX_DEBUG set in the environment they are written there as Qt would.
// A fatal one, after which Qt would abort, ends the program with status 1 and the
// line that the dialog for path cannot be shown; the warning with which Qt's X11
// platform ends the program on a broken connection ends it with status 1 and the
// line that says so ("vorlix: ended by the loss of the display's connection; ...").
// Either way a save's temporary file is removed first.
void routeQtMessages(const QString &path);
