// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XWindow.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <optional>

#include <sys/types.h>

// How the program ended.
struct FilterExit
{
    bool exitedNormally = false;
    int status = -1;
    // The signal that ended the program, when it did not exit.
    int signal = 0;
    QString standardError;
    QString standardOutput;
};

// What the program starts with beyond its arguments.
struct FilterStart
{
    // No DISPLAY, no WAYLAND_DISPLAY, and Qt left to choose its platform.
    bool withoutDisplay = false;
    // Standard input from a pipe that no one writes to.
    bool standardInputFromPipe = false;
    // Limits in bytes from the first instruction on; 0 for the caller's own.
    qint64 addressSpace = 0;
    qint64 stack = 0;
    // Set in the environment, NAME=value; NAME= removes it.
    QList<QByteArray> environment{};
};

// The real program started from the exact bytes of its arguments, as the caller or as
// the unprivileged user nobody: a file name that is not UTF-8 needs the first; root,
// whom no permission stops, needs the second. Killed if still running at the end.
class SpawnedFilter
{
public:
    enum class User { Caller, Nobody };

    using Start = FilterStart;

    // program must be reachable by user: nobody cannot enter the build folder of root.
    SpawnedFilter(const QString &program, const QList<QByteArray> &arguments, User user, const QString &workingFolder,
                  const Start &start = {});
    ~SpawnedFilter();

    SpawnedFilter(const SpawnedFilter &) = delete;
    SpawnedFilter &operator=(const SpawnedFilter &) = delete;

    // The program's visible top-level window whose whole title matches the regular
    // expression, once it has appeared. Throws std::runtime_error when the program
    // ends first or the deadline passes.
    XWindow waitForWindow(const QString &titlePattern, QDeadlineTimer deadline);
    // The filter dialog, once shown.
    XWindow waitForDialog(QDeadlineTimer deadline);
    bool isRunning();
    // Waits for the program to end; throws std::runtime_error at the deadline.
    FilterExit waitForExit(QDeadlineTimer deadline);

    // The program's address space now, as the system counts it against its limit.
    qint64 addressSpace() const;
    // The most address space it has held so far: what a limit from the start must allow.
    qint64 peakAddressSpace() const;
    // Whether one of the program's threads is named name now (as /proc shows it).
    bool hasThreadNamed(const QByteArray &name) const;
    // Limits the running program's address space to bytes from now on.
    void limitAddressSpace(qint64 bytes) const;
    pid_t pid() const { return m_pid; }
    // Sends the program the signal.
    void sendSignal(int number);
    // Stops the program where it is: true once it is stopped, false when it had ended
    // already (an ending process takes the stop without a word).
    bool stop();
    // What the program wrote to standard output; read once it has ended.
    QString standardOutput();

private:
    QString standardError();

    // A copy of the desktop settings that nobody can read, made only for nobody.
    std::optional<QTemporaryDir> m_settingsForNobody;
    pid_t m_pid = -1;
    bool m_ended = false;
    // Stopped by stop() and not continued since: a stopped program reports its stop once.
    bool m_stopped = false;
    int m_waitStatus = 0;
    QTemporaryFile m_standardError;
    QTemporaryFile m_standardOutput;
    int m_inputPipe[2] = {-1, -1};
};
