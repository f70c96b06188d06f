// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The environment the program gets when the desktop entry starts it (the settings its
// Exec line makes through env), for a user whose home folder is home and whose data
// folder is the default one in it, so that a row's Trash is its own.
QList<QByteArray> desktopStartFor(const QString &home);

// The same user's environment when another program calls Vorlix itself.
QList<QByteArray> callingProgramStartFor(const QString &home);

// Where that user's home Trash is.
QString homeTrashOf(const QString &home);
