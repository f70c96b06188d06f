// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's private library folder, where its codec modules are: found from the
// running executable's own file, as the kernel names it, so that neither the
// environment nor a picture's name can point the program at other code. Installed it
// is the library folder's vorlix/ (/usr/lib/<triplet>/vorlix); in the build tree the
// same path from the program leads to the modules built there. Empty when the
// executable's file cannot be found.
QString moduleFolder();
