// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextRoom.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

QSize textRoom(const QLabel *label, const QString &text)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int frame = label->frameWidth();
    // A framed label with no indent of its own keeps half an "x" free on its aligned side.
    const int indent = label->indent() >= 0 ? label->indent()
        : frame > 0                         ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                                            : 0;
    const int around = 2 * (frame + label->margin());
    return QSize(metrics.horizontalAdvance(text) + indent + around, metrics.height() + around);
}

QSize textRoom(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.rect = QRect(0, 0, 1000, 1000);
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    // Half an average character free on either side, so the text never touches the bevel.
    return QSize(metrics.horizontalAdvance(button->text()) + metrics.averageCharWidth() + 1000 - contents.width(),
                 metrics.height() + 1000 - contents.height());
}
