// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A copy of the real program in a folder of the caller's, with its codec modules where
// the program looks for them, by the same path from the program as in the build tree
// and the package: for rows that run it where another user can, or with a module
// taken away or changed. Files and folders are readable by everyone.
class ProgramCopy
{
public:
    explicit ProgramCopy(const QString &folder);

    bool ready() const { return m_ready; }
    QString program() const { return m_program; }
    // The copied module of format, named as the registry names it ("png", "heif").
    QString module(const QString &format) const;

private:
    QString m_program;
    QString m_modules;
    bool m_ready = false;
};
