/*
 * Joins the command line into one string and wraps Qt's event loop calls.
 */
#include "Program.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

QString Command(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments.join(QLatin1Char(' '));
}

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void End(int exitStatus)
{
    // Only tells the event loop to return; code after the call still runs.
    QCoreApplication::exit(exitStatus);
}
