// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtMessages.h"

#include "EndAtOnce.h"
#include "EndingLines.h"
#include "MemoryRunOut.h"
#include "PictureMessages.h"

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

std::optional<RuntimeError> windowSystemFailed;
EndingLines displayLost;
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
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
        endForWantOfMemory();
    // Said just before Qt's X11 platform calls exit() on a connection that broke (the
    // server ended, the user logged out), on whichever thread met it: the program ends
    // here instead, while the save it may be in the middle of can still be undone.
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        displayLost.endSavesAndSay();
        ::_exit(1);
    }
    if (type != QtFatalMsg)
        return;
    if (windowSystemFailed)
        writeRuntimeErrorLine(*windowSystemFailed);
    endAtOnce(1);
}

} // namespace

void routeQtMessages(const QString &path)
{
    debugging = !qEnvironmentVariableIsEmpty("VORLIX_DEBUG");
    // Made now: a fatal message may come when nothing more can be allocated.
    windowSystemFailed = cannotOpen(path, QStringLiteral("the window system could not be started"));
    displayLost = EndingLines("the loss of the display's connection", escapedControlCharacters(path));
    reportWhenMemoryRunsOut(cannotOpen(path, QStringLiteral("there is not enough memory to show the dialog")));
    qInstallMessageHandler(routeMessage);
}
