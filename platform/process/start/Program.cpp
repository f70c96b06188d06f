// SPDX-License-Identifier: GPL-3.0-or-later
#include "Program.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>

namespace {
QByteArray commandBytes(int argc, char **argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments.join(' ');
}
} // namespace

QString Command(int argc, char **argv)
{
    return QFile::decodeName(commandBytes(argc, argv));
}

bool CommandNamesFileExactly(int argc, char **argv, const QString &command)
{
    // A byte that decoding had to replace encodes back differently, so the comparison fails.
    return QFile::encodeName(command) == commandBytes(argc, argv);
}

void DoEvents()
{
    // User input is included, so a click's handlers can run inside this call, before the caller
    // goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
