// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class frmVorlix;

// Start-up and the dialog's life: loads the picture named by the command-line text
// into the dialog, shows it, and runs it until it ends. Returns
// the exit status: 1 when the picture cannot be loaded (reported as the platform
// reports failures), else what the dialog ends with.
int RunDialog(frmVorlix &form, const QString &commandLine);
