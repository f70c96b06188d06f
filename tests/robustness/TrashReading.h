// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A Trash folder read as desktops read it, to see what a save left there.

// What the Trash at trash holds, as "files/NAME" and "info/NAME.trashinfo", sorted;
// nothing when it does not exist.
QStringList trashEntries(const QString &trash);

// The paths that trash-cli's trash-list (a reader of its own) finds thrown away, for
// the user whose home folder is home, in every Trash it knows of; it must be installed.
QStringList pathsTrashListFinds(const QString &home);

// The Trash at trash holds name as the old picture: its file has exactly the old bytes,
// and its info file says it came from path (percent-encoded, as readers decode it) and
// was thrown away between from and to (local time, to the second).
::testing::AssertionResult holdsOldPicture(const QString &trash, const QByteArray &name, const QByteArray &oldBytes,
                                           const QByteArray &path, const QDateTime &from, const QDateTime &to);
