// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayKeptOpen.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>

#include <cstdlib>

void DisplayKeptOpen::SetUp()
{
    // Without a display the rows skip themselves.
    if (std::getenv("DISPLAY") == nullptr)
        return;
    // The server may be resetting right now, after the previous test program left.
    const QDeadlineTimer deadline(5000);
    while ((m_display = XOpenDisplay(nullptr)) == nullptr && !deadline.hasExpired())
        QThread::msleep(20);
}

void DisplayKeptOpen::TearDown()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
    m_display = nullptr;
}
