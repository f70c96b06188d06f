// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RuntimeError.h"

#include <QString>

// The failures a picture's file is reported with: the file first, then the reason in
// plain words. Control characters in either are shown escaped, so that the report
// stays one line.
RuntimeError cannotRead(const QString &path, const QString &reason);
RuntimeError cannotSave(const QString &path, const QString &reason);
// When the dialog itself cannot be shown, whatever the file holds.
RuntimeError cannotOpen(const QString &path, const QString &reason);

// The text with every control character written as an escape (\n, \t, \x1b ...).
QString escapedControlCharacters(const QString &text);
