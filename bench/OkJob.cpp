// SPDX-License-Identifier: GPL-3.0-or-later
#include "OkJob.h"

#include "RunDialog.h"
#include "ScrollBar.h"
#include "WallClock.h"
#include "frmVorlix.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Presses OK once the window's first paint is done, then watches the dialog's thread
// with a timer that notes how late each of its ticks comes.
class PressOkAfterFirstPaint : public QObject
{
public:
    PressOkAfterFirstPaint(frmVorlix &form, OkJobTimes &times)
        : m_form(form)
        , m_times(times)
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(TickMs);
        connect(&m_ticks, &QTimer::timeout, this, [this] { noteTick(); });
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Queued: after the paint has been handled and sent to the display.
            QTimer::singleShot(0, this, [this] { pressOk(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int TickMs = 5;

    void pressOk()
    {
        m_times.firstPaint = wallClockMicroseconds();
        m_times.windowWidth = m_form.width();
        m_times.windowHeight = m_form.height();
        m_sinceTick.start();
        m_ticks.start();
        m_times.okPressed = wallClockMicroseconds();
        m_form.findChild<QPushButton *>(QStringLiteral("Command1_0"))->click();
        // The job is over: the last stretch counts as well.
        noteTick();
        m_ticks.stop();
    }

    void noteTick()
    {
        m_times.longestStallMs = std::max(m_times.longestStallMs, m_sinceTick.nsecsElapsed() / 1e6 - TickMs);
        m_sinceTick.restart();
    }

    frmVorlix &m_form;
    OkJobTimes &m_times;
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    bool m_painted = false;
};

} // namespace

int runOkJob(const QString &path, int twist, OkJobTimes *times)
{
    // As main() starts: the window built and painted once, then the picture read.
    frmVorlix form;
    form.prepareFirstPaint();
    auto *bar = form.findChild<ScrollBar *>(QStringLiteral("HScroll1"));
    bar->setValue(bar->maximum() / 2 + twist);
    OkJobTimes ignored;
    PressOkAfterFirstPaint pressOk(form, times ? *times : ignored);
    return RunDialog(form, path);
}
