// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunDialog.h"

#include "MemoryRunOut.h"
#include "PictureMessages.h"
#include "RuntimeErrorReport.h"
#include "frmVorlix.h"

#include <QApplication>

#include <new>

int RunDialog(frmVorlix &form, const QString &commandLine)
{
    // Made before they are needed: when memory has run out, so may the means to say so.
    const RuntimeError noMemoryToOpen
        = cannotRead(commandLine, QStringLiteral("there is not enough memory to open it"));
    const RuntimeError noMemoryForDialog
        = cannotOpen(commandLine, QStringLiteral("there is not enough memory to show the dialog"));
    reportWhenMemoryRunsOut(noMemoryToOpen);
    try {
        form.Form_Load(commandLine);
    } catch (const RuntimeError &error) {
        ReportRuntimeError(error);
        return 1;
    } catch (const std::bad_alloc &) {
        ReportRuntimeError(noMemoryToOpen);
        return 1;
    }
    reportWhenMemoryRunsOut(noMemoryForDialog);
    try {
        form.show();
        return QApplication::exec();
    } catch (const std::bad_alloc &) {
        // The job reports its own; this is the dialog failing while it waits, before any write.
        writeRuntimeErrorLine(noMemoryForDialog);
        failureAlreadySaid();
        return 1;
    }
}
