// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QPushButton;

// The size, in pixels, that a control needs to show a text whole in its own font:
// the text's line and advance plus what the control keeps round its text.
QSize textRoom(const QLabel *label, const QString &text);
QSize textRoom(const QPushButton *button);
