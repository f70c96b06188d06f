#pragma once

#include "RuntimeError.h"

// Writes the line to standard error first, as "vorlix: " and the message, the usage to
// standard output when hinted, then shows the sentence in a message box when there is
// a screen to show it on. Nothing that fails while showing the box takes the line back.
void ReportRuntimeError(const RuntimeError &error);
