// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QStyle>

class QScrollBar;

// Where the style draws a part of the bar (arrow, track, thumb), in the bar's own
// coordinates, for the bar's current value.
QRect scrollBarPart(const QScrollBar *bar, QStyle::SubControl part);
