// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RuntimeError.h"

#include <QString>

// Keeps Qt's own messages (a missing XDG_RUNTIME_DIR, a plug-in's complaint) off
// standard error, which holds exactly one line for a failure and nothing on success;
// with VORLIX_DEBUG set in the environment they are written there as Qt would.
// A fatal one, after which Qt would abort, ends the program with status 1 and the
// line that the dialog for path cannot be shown.
void routeQtMessages(const QString &path);

// What the program ends with, at once, when Qt cannot start a thread: memory has run
// out, and Qt would wait for the thread for ever. Each stage of the run says what it
// was doing; before the first, the dialog could not be shown.
void reportWhenQtCannotStartAThread(const RuntimeError &report);
