// SPDX-License-Identifier: GPL-3.0-or-later
#include "WallClock.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the program once the window's first paint has been handled and sent to the display.
class EndAfterFirstPaint : public QObject
{
public:
    qint64 firstPaint = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && firstPaint == 0)
            QTimer::singleShot(0, this, [this] {
                firstPaint = wallClockMicroseconds();
                QApplication::quit();
            });
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// empty_window_job WIDTH HEIGHT: the floor of starting any Qt window: a widget program
// that shows one empty window of that size in pixels and ends at its first paint.
// Prints "first-paint MICROSECONDS", the wall clock at that paint.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: empty_window_job WIDTH HEIGHT\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QWidget window;
    window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    EndAfterFirstPaint ending;
    window.installEventFilter(&ending);
    window.show();
    const int status = QApplication::exec();
    std::printf("first-paint %lld\n", static_cast<long long>(ending.firstPaint));
    return status;
}
