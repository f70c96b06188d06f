// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtMessages.h"

#include "EndAtOnce.h"
#include "PictureMessages.h"

#include <cstdio>
#include <optional>

namespace {

std::optional<RuntimeError> windowSystemFailed;
std::optional<RuntimeError> noThread;
bool debugging = false;

void routeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (debugging) {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
    }
    // Qt's image conversions hand their parts to pooled threads and wait for them all:
    // a thread that was never started is waited for in vain. The user's file is never
    // written while Qt converts, but a save may already have its new file beside it,
    // being written as the picture is encoded: that goes, so the folder is as it was.
    const bool threadFailed = message.startsWith(QLatin1String("QThread::start: Thread creation error"));
    if (type != QtFatalMsg && !threadFailed)
        return;
    const std::optional<RuntimeError> &report = threadFailed && noThread ? noThread : windowSystemFailed;
    if (report)
        writeRuntimeErrorLine(*report);
    endAtOnce(1);
}

} // namespace

void routeQtMessages(const QString &path)
{
    debugging = !qEnvironmentVariableIsEmpty("VORLIX_DEBUG");
    // Made now: a fatal message may come when nothing more can be allocated.
    windowSystemFailed = cannotOpen(path, QStringLiteral("the window system could not be started"));
    noThread = cannotOpen(path, QStringLiteral("there is not enough memory to show the dialog"));
    qInstallMessageHandler(routeMessage);
}

void reportWhenQtCannotStartAThread(const RuntimeError &report)
{
    noThread = report;
}
