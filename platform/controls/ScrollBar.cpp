// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrollBar.h"

#include <QKeyEvent>

// Keys move the value through setValue, whose valueChanged reaches valueMoved, which picks Scroll
// during a drag and Change otherwise.
ScrollBar::ScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    connect(this, &QAbstractSlider::valueChanged, this, &ScrollBar::valueMoved);
    // Moves during the drag raised only Scroll, so the release must raise Change itself.
    connect(this, &QAbstractSlider::sliderReleased, this, &ScrollBar::Change);
}

void ScrollBar::valueMoved()
{
    if (isSliderDown())
        emit Scroll();
    else
        emit Change();
}

void ScrollBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setValue(value() - singleStep());
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setValue(value() + singleStep());
        break;
    case Qt::Key_PageUp:
        // setValue clamps: 3 less a page of 10 gives the minimum 0, and at 0 no signal follows.
        setValue(value() - pageStep());
        break;
    case Qt::Key_PageDown:
        setValue(value() + pageStep());
        break;
    case Qt::Key_Home:
        setValue(minimum());
        break;
    case Qt::Key_End:
        setValue(maximum());
        break;
    default:
        // Returning before accept() leaves the base class's answer on the event standing.
        QScrollBar::keyPressEvent(event);
        return;
    }
    event->accept();
}
