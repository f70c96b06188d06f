#pragma once

#include <QString>

// The sentences a failure is reported with: the file first, then the reason in plain words.
QString cannotRead(const QString &path, const QString &reason);
QString cannotSave(const QString &path, const QString &reason);
