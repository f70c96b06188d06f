#pragma once

#include "XWindow.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// How the program ended.
struct FilterExit
{
    bool exitedNormally = false;
    int status = -1;
    QString standardError;
    QString standardOutput;
};

// The real vorlix program running on the X display in $DISPLAY, started as a user
// would start it from a shell, with these arguments. A program still running when
// the test ends is killed.
class RunningFilter
{
public:
    // WithoutDisplay starts it with no display at all, to show that it never needs one.
    enum class Display { FromEnvironment, WithoutDisplay };

    explicit RunningFilter(const QStringList &arguments, const QString &workingFolder = {},
                           Display display = Display::FromEnvironment);

    // Another build of the program than this one's, such as an installed package's.
    struct Program
    {
        QString path;
    };
    RunningFilter(const Program &program, const QStringList &arguments, const QString &workingFolder = {},
                  Display display = Display::FromEnvironment);
    ~RunningFilter();

    RunningFilter(const RunningFilter &) = delete;
    RunningFilter &operator=(const RunningFilter &) = delete;

    // The program's visible top-level window whose whole title matches the regular
    // expression, once it has appeared. Throws std::runtime_error when the program
    // ends first or the deadline passes.
    XWindow waitForWindow(const QString &titlePattern, QDeadlineTimer deadline);

    // The filter dialog, once shown.
    XWindow waitForDialog(QDeadlineTimer deadline);

    // Looks at the process afresh: its state is not updated without an event loop.
    bool isRunning();

    // Waits for the program to end; throws std::runtime_error at the deadline.
    FilterExit waitForExit(QDeadlineTimer deadline);

private:
    QProcess m_process;
};
