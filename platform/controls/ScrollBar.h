// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>

// A horizontal scroll bar that behaves as on Windows: it takes the keyboard focus,
// its keys move it as a Windows scroll bar's do, and it raises Change after every
// change of its value except while the thumb is dragged, when it raises Scroll. Its
// value is not a reading direction: it runs left to right in every layout direction.
class ScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ScrollBar(QWidget *parent = nullptr);

    // What assistive technology is told: the value less this zero.
    void setReportedZero(int zero) { m_reportedZero = zero; }
    int reportedZero() const { return m_reportedZero; }

signals:
    void Change();
    void Scroll();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void valueMoved();

    int m_reportedZero = 0;
};
