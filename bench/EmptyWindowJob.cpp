// SPDX-License-Identifier: GPL-3.0-or-later
#include "WallClock.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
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

// empty_window_job WIDTH HEIGHT: the floor of starting any Qt dialog: a widget program
// that shows one window of that size in pixels holding one button and one label, so
// that fonts are loaded and text drawn as in any dialog, and ends at its first paint.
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
    QLabel label(QStringLiteral("0"), &window);
    label.move(8, 8);
    QPushButton button(QStringLiteral("OK"), &window);
    button.move(8, 40);
    EndAfterFirstPaint ending;
    window.installEventFilter(&ending);
    window.show();
    const int status = QApplication::exec();
    std::printf("first-paint %lld\n", static_cast<long long>(ending.firstPaint));
    return status;
}
