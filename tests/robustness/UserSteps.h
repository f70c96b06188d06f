// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogLayout.h"
#include "SpawnedFilter.h"

#include <QDeadlineTimer>
#include <QStringList>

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
