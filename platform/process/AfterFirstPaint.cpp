/*
 * Watches a widget through an event filter until its first paint event, then queues the work on
 * the event loop and deletes itself once the work has returned.
 */
#include "AfterFirstPaint.h"

#include <QEvent>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget *widget, std::function<void()> work)
    : QObject(widget)
    , m_work(std::move(work))
{
    widget->installEventFilter(this);
}

void AfterFirstPaint::schedule(QWidget *widget, std::function<void()> work)
{
    new AfterFirstPaint(widget, std::move(work));
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // Removed at once, so that a second paint before the queued call runs cannot queue the
        // work again.
        watched->removeEventFilter(this);
        // Queued: after the paint has been handled and sent to the display.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_work();
                deleteLater();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
