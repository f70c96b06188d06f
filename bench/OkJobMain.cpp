// SPDX-License-Identifier: GPL-3.0-or-later
#include "OkJob.h"
#include "RuntimeErrorReport.h"
#include "SkipTeardown.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// vorlix_ok_job PICTURE TWIST: the program's own start-up with OK pressed once the
// window is painted, so that the whole job can be timed from outside like any other
// command. Prints "first-paint MICROSECONDS ok MICROSECONDS stall MILLISECONDS size
// WIDTH HEIGHT": the wall clock at the first paint and at OK, the dialog's longest
// stall after OK, and the window's size in pixels.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlix_ok_job PICTURE TWIST\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // Once, as main() does before the picture is read: the message box's icon among it.
    prepareReports();
    OkJobTimes times;
    const int status = runOkJob(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]), &times);
    std::printf("first-paint %lld ok %lld stall %.1f size %d %d\n", static_cast<long long>(times.firstPaint),
                static_cast<long long>(times.okPressed), times.longestStallMs, times.windowWidth, times.windowHeight);
    // As the program ends.
    skipTeardown(status);
    return status;
}
