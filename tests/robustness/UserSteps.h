// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogLayout.h"
#include "SpawnedFilter.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <exception>
#include <stdexcept>

// What a user does with the program, however it was started.

// Sets the value with keys in the dialog, then presses OK; the program is then at work.
inline XWindow pressOkAfter(SpawnedFilter &filter, const QStringList &keys, QDeadlineTimer deadline)
{
    const XWindow dialog = filter.waitForDialog(deadline);
    if (!keys.isEmpty())
        dialog.pressKeys(keys, deadline);
    dialog.click(DialogLayout::OkButton.center(), deadline);
    return dialog;
}

// Dismisses the failure's message box, as the program waits for, and lets it end.
inline FilterExit dismissReport(SpawnedFilter &filter, QDeadlineTimer deadline)
{
    const XWindow message = filter.waitForWindow(QStringLiteral("^Vorlix$"), deadline);
    message.pressKeys({QStringLiteral("Return")}, deadline);
    return filter.waitForExit(deadline);
}

// Called where a step driving the program's window failed: the window may have gone
// under the step as the program ended on its own (it had none to show, or memory ran
// out after its first paint), so how it ended is what counts. A program still running
// at the deadline failed the step itself, which is thrown again.
inline FilterExit exitAfterFailedStep(SpawnedFilter &filter, QDeadlineTimer deadline)
{
    const std::exception_ptr stepFailure = std::current_exception();
    try {
        return filter.waitForExit(deadline);
    } catch (const std::runtime_error &) {
        std::rethrow_exception(stepFailure);
    }
}
