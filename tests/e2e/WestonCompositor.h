// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XWindow.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A real Wayland compositor, weston, shown as one window on the X display in $DISPLAY
// through its X11 backend: keys pressed in that window reach its Wayland clients as
// any keyboard's do. Its socket lives in a private runtime folder. Stopped when the
// object goes.
class WestonCompositor
{
public:
    // Throws std::runtime_error when weston does not come up before the deadline.
    explicit WestonCompositor(QDeadlineTimer deadline);
    ~WestonCompositor();

    WestonCompositor(const WestonCompositor &) = delete;
    WestonCompositor &operator=(const WestonCompositor &) = delete;

    // For a program to run as this compositor's client, with no X display to fall back to.
    QProcessEnvironment clientEnvironment() const;

    const XWindow &window() const { return m_window; }

private:
    QTemporaryDir m_runtime;
    QProcess m_weston;
    XWindow m_window{0};
};
