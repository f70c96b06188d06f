// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puts the program's texts into the language of the system locale, where Vorlix has a
// translation for it; else they stay English. Needs a QCoreApplication.
void installTranslation();
