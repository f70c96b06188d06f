#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs work once, on the widget's thread, as soon as the widget's first paint has been
// handled: for what a window needs soon, but not before it is first seen.
class AfterFirstPaint : public QObject
{
public:
    // Owned by widget, and gone once work has run.
    static void schedule(QWidget *widget, std::function<void()> work);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstPaint(QWidget *widget, std::function<void()> work);

    std::function<void()> m_work;
};
