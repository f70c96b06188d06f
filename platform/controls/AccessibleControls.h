// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tells assistive technology (AT-SPI through Qt's bridge) what the platform's controls
// are: a Form is a dialog, a PictureBox a graphic, a ProgressBox a progress bar with
// its percentage, and a ScrollBar reports its value less its reported zero. Needs a
// QApplication; installing twice is harmless.
void installAccessibleControls();
