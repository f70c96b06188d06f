// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QPoint>
#include <QStringList>

// A top-level window on the X display, driven as a user would drive it: real key
// presses and mouse clicks through the X server, not events posted inside Qt.
class XWindow
{
public:
    explicit XWindow(quint64 id)
        : m_id(id)
    { }

    quint64 id() const { return m_id; }

    // Gives the window the focus, then presses and releases each key in turn; names
    // are X key names such as "End".
    void pressKeys(const QStringList &keys, QDeadlineTimer deadline) const;

    // Clicks the left button at a point of the client area.
    void click(QPoint point, QDeadlineTimer deadline) const;

    // What the window shows now, as the screen's pixels.
    QImage grab(QDeadlineTimer deadline) const;

private:
    QString idText() const { return QString::number(m_id); }

    quint64 m_id;
};
