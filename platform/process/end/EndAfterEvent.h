// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the program once the current event has been handled; no further event runs.
void End(int exitStatus);
