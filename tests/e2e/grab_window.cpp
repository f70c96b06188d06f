// SPDX-License-Identifier: GPL-3.0-or-later
// Saves what one window on the X display shows as a PNG file, for the end-to-end
// tests, which stay free of a display connection of their own.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    const WId window = arguments.size() == 3 ? arguments[1].toULongLong(&isNumber) : 0;
    if (!isNumber) {
        std::fprintf(stderr, "usage: grab_window WINDOW-ID OUTPUT.png\n");
        return 2;
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
    if (shot.isNull() || !shot.save(arguments[2], "PNG")) {
        std::fprintf(stderr, "grab_window: cannot grab window %llu\n", static_cast<unsigned long long>(window));
        return 1;
    }
    return 0;
}
