// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the window system Qt's GUI would start on answers, found out without starting
// it: Qt ends the program with an abort when its platform cannot connect, before any
// line of ours. When Qt is left to choose and only one display answers, QT_QPA_PLATFORM
// is set to that one, so that Qt does not try the silent one first.
bool findDisplayForDialog();
