// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrollBarParts.h"

#include <QScrollBar>
#include <QStyleOptionSlider>

// Copies the bar's state into a style option and asks the bar's own style for the rectangle of one
// part, so that a test can aim the mouse without knowing the style's measurements.
QRect scrollBarPart(const QScrollBar *bar, QStyle::SubControl part)
{
    // QScrollBar::initStyleOption is protected; this fills in what it does.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // Styles place the thumb by this position, which can differ from the value while a drag is
    // under way.
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}
