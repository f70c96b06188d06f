// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RuntimeError.h"

// Holds back the memory a message box needs and makes ready what keeps its deadline,
// while there is memory: called once the dialog is built, before the picture's memory
// is taken. A report given afterwards lets the memory go just before its box.
void prepareReports();

// Writes the line to standard error first, as "vorlix: " and the message, the usage to
// standard output when hinted, then shows the sentence in a message box when there is
// a screen to show it on. Nothing that fails while showing the box takes the line back;
// a box that cannot be shown within ReportDeadline::Within ends the program with status 1.
void ReportRuntimeError(const RuntimeError &error);
