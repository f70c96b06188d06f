#pragma once

#include "RunningFilter.h"
#include "XWindow.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <sys/types.h>

// The real program started from the exact bytes of its arguments, as the caller or as
// the unprivileged user nobody: what RunningFilter cannot do, since its arguments are
// text and it runs as the caller. A file name that is not UTF-8 needs the first; root,
// whom no permission stops, needs the second. Killed if still running at the end.
class SpawnedFilter
{
public:
    enum class User { Caller, Nobody };

    // program must be reachable by user: nobody cannot enter the build folder of root.
    SpawnedFilter(const QString &program, const QList<QByteArray> &arguments, User user,
                  const QString &workingFolder);
    ~SpawnedFilter();

    SpawnedFilter(const SpawnedFilter &) = delete;
    SpawnedFilter &operator=(const SpawnedFilter &) = delete;

    // The same as RunningFilter's, so that one flow of steps drives either.
    XWindow waitForWindow(const QString &titlePattern, QDeadlineTimer deadline);
    XWindow waitForDialog(QDeadlineTimer deadline);
    bool isRunning();
    FilterExit waitForExit(QDeadlineTimer deadline);

private:
    QString standardError();

    pid_t m_pid = -1;
    bool m_ended = false;
    int m_waitStatus = 0;
    QTemporaryFile m_standardError;
};
