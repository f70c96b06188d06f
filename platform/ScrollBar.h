#pragma once

#include <QScrollBar>

// A horizontal scroll bar that behaves as on Windows: it takes the keyboard focus,
// its keys move it as a Windows scroll bar's do, and it raises Change after every
// change of its value except while the thumb is dragged, when it raises Scroll.
class ScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ScrollBar(QWidget *parent = nullptr);

signals:
    void Change();
    void Scroll();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void valueMoved();
};
