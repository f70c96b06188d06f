// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XWindow.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// The environment the program under test runs in: on the X display whatever the
// caller's Qt settings, one logical pixel to one screen pixel, since the tests' points
// are logical pixels, and in the font the dialog's layout table was drawn for.
QProcessEnvironment displayEnvironment();

// The visible top-level window of process pid whose whole title matches the regular
// expression, once it has appeared. Throws std::runtime_error, with errorsSoFar() in
// the message, when the program ends first (isRunning() false), or at the deadline.
XWindow waitForWindowOf(qint64 pid, const QString &titlePattern, QDeadlineTimer deadline,
                        const std::function<bool()> &isRunning, const std::function<QString()> &errorsSoFar);
