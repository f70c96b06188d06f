/*
 * Installs a handler that drops Qt's messages, or prints them when debugging, and ends the process
 * on a fatal one. The handler reads two globals, so both are filled before it is installed.
 */
#include "QtMessages.h"

#include "PictureMessages.h"

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

std::optional<RuntimeError> windowSystemFailed;
bool debugging = false;

void routeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (debugging) {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
    }
    // A fatal message goes on to _exit, which skips exit handlers and static destructors.
    if (type != QtFatalMsg)
        return;
    if (windowSystemFailed)
        writeRuntimeErrorLine(*windowSystemFailed);
    ::_exit(1);
}

} // namespace

void routeQtMessages(const QString &path)
{
    debugging = !qEnvironmentVariableIsEmpty("VORLIX_DEBUG");
    // Made now: a fatal message may come when nothing more can be allocated.
    windowSystemFailed = cannotOpen(path, QStringLiteral("the window system could not be started"));
    qInstallMessageHandler(routeMessage);
}
