// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressBox.h"

#include <QAccessible>
#include <QChildEvent>

#include <algorithm>

// Derives a percentage from the width of its first direct child widget against the client area,
// storing no value of its own. An event filter on each added child turns its resizes into
// accessibility notices.
ProgressBox::ProgressBox(QWidget *parent)
    : PictureBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

int ProgressBox::percent() const
{
    const auto *strip = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const int client = contentsRect().width();
    if (!strip || client <= 0)
        return 0;
    // A strip 50 pixels wide in a client area of 200 gives 25; a wider strip than the area stays
    // at 100.
    return std::clamp(static_cast<int>(std::lround(100.0 * strip->width() / client)), 0, 100);
}

void ProgressBox::childEvent(QChildEvent *event)
{
    if (event->added())
        event->child()->installEventFilter(this);
    PictureBox::childEvent(event);
}

bool ProgressBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, percent());
        QAccessible::updateAccessibility(&change);
    }
    return PictureBox::eventFilter(watched, event);
}
