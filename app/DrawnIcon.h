// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The window's icon as the menu's drawing was drawn at each size window managers ask
// for while the program was built. Sizes that cannot be read are left out.
QIcon drawnIcon();
