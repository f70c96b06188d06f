#include "OkJob.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// vorlix_ok_job PICTURE TWIST: the program's own start-up with OK pressed at once, so
// that the whole job can be timed from outside like any other command.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlix_ok_job PICTURE TWIST\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return runOkJob(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
}
