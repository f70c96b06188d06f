// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QStringList>

// Runs xdotool once on the display in $DISPLAY and returns what it printed. Throws
// std::runtime_error when it fails or is still running at the deadline, so that a
// test stops at the step that went wrong instead of waiting on a window that is gone.
QString runXdotool(const QStringList &arguments, QDeadlineTimer deadline);
