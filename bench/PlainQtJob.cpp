// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// plain_qt_job IN OUT: the least any Qt program that rewrites a picture must do, the
// floor the OK job is measured against: the picture read twice (the dialog's two
// working surfaces come from one read, the second read stands for that copy) and
// written once.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: plain_qt_job IN OUT\n");
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QImage first(in);
    const QImage second(in);
    const QString out = QString::fromLocal8Bit(argv[2]);
    // The dialog writes JPEG at quality 95; the same here, so both encode alike.
    const int quality = out.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? 95 : -1;
    if (first.isNull() || second.isNull() || !second.save(out, nullptr, quality))
        return 1;
    return 0;
}
