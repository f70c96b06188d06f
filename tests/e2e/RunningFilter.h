// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SpawnedFilter.h"

#include <QString>
#include <QStringList>

// The real vorlix program on the X display in $DISPLAY, started by the caller as a user
// would start it from a shell, with these arguments as text.
class RunningFilter : public SpawnedFilter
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
};
