// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndAfterEvent.h"

#include <QCoreApplication>

// Makes Qt's main event loop return exitStatus once control is back in it.
void End(int exitStatus)
{
    QCoreApplication::exit(exitStatus);
}
