// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The Debian package made from this source tree as a user makes it: in a fresh clone
// (so from what is committed), with dpkg-buildpackage, without the tests, which the
// test run already runs. Made once per test program.
class DebianPackage
{
public:
    static const DebianPackage &built();

    // Why the package cannot be tried here, or empty.
    const QString &unavailable() const { return m_unavailable; }
    const CommandRun &build() const { return m_build; }
    double buildSeconds() const { return m_buildSeconds; }
    QString debPath() const;
    QString changesPath() const;
    // What the package's control file says in field.
    QString field(const QString &field) const;
    // The paths it holds, absolute ("/usr/bin/vorlix"), folders with a slash at the end.
    QStringList contents() const;

    // Installs or purges it with apt, as a user does.
    CommandRun install() const;
    CommandRun purge() const;
    bool installed() const;

private:
    DebianPackage();

    QTemporaryDir m_top;
    QString m_unavailable;
    CommandRun m_build;
    double m_buildSeconds = 0;
};
