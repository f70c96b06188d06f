// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpawnedFilter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The desktop settings of a run as nobody must not depend on the folders above the
// tree they come from: under a closed folder, such as a build in root's home, the
// dialog came up in another font and the steps clicked beside OK.
TEST(SpawnedFilterAsNobody, ReadsDesktopSettingsKeptUnderAClosedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to drop to the user nobody";
    // A temporary folder is open to its owner only.
    QTemporaryDir closed;
    ASSERT_TRUE(closed.isValid());
    const QByteArray settings = "[General]\nfont=DejaVu Sans,8.25,-1,5,50,0,0,0,0,0\n";
    QFile file(closed.filePath(QStringLiteral("kdeglobals")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
    file.close();

    SpawnedFilter::Start start;
    start.environment = {"XDG_CONFIG_HOME=" + QFile::encodeName(closed.path())};
    SpawnedFilter shell(QStringLiteral("/bin/sh"), {"-c", "cat \"$XDG_CONFIG_HOME/kdeglobals\""},
                        SpawnedFilter::User::Nobody, {}, start);
    const FilterExit exit = shell.waitForExit(QDeadlineTimer(30s));
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_EQ(exit.standardOutput.toStdString(), settings.toStdString());
}

} // namespace
