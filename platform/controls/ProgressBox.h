// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureBox.h"

// A picture box that shows progress by the width of the one box inside it: to
// assistive technology it is a progress bar, its value the share of its client
// area that the inner box covers, told afresh whenever the inner box changes size.
class ProgressBox : public PictureBox
{
    Q_OBJECT

public:
    explicit ProgressBox(QWidget *parent = nullptr);

    // 0 to 100.
    int percent() const;

protected:
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
