// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the program is called, in the desktop's language: printed for --help, and after
// a missing file as a hint on standard output.
QString usageText();
