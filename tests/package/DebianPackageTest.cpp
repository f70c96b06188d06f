// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it: built from a clone with dpkg-buildpackage,
// checked by lintian and appstreamcli, installed with apt, used once, and purged.
#include "DebianPackage.h"

#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "ScratchPicture.h"
#include "UserSteps.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

using namespace std::chrono_literals;

namespace {

// This and the next path are read from the running system and not from the .deb, so a test that
// uses them must derive from InstalledPackage.
const QString Metainfo = QStringLiteral("/usr/share/metainfo/org.vorlix.Vorlix.metainfo.xml");
const QString DolphinMenu = QStringLiteral("/usr/share/kio/servicemenus/org.vorlix.Vorlix.swirl.desktop");

// One table serves two tests: HoldsNoFilesButThoseItInstalls compares its paths as a set with the
// package's contents, and InstalledFile makes one test of each row. A file added to the package
// needs a row here, or the first of them fails.
struct InstalledFileRow
{
    // Becomes the end of the gtest name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char *name;
    const char *path;
    // Owner, group and other bits alone. The caller's bits are masked off before the comparison,
    // so a row that held one could not match.
    QFile::Permissions permissions;
};

// gtest finds this by argument-dependent lookup; without it a failing row would be printed as raw
// bytes.
void PrintTo(const InstalledFileRow &row, std::ostream *out)
{
    *out << row.name;
}

// 0644 in octal, and Runnable below is 0755.
constexpr QFile::Permissions Readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions Runnable = Readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
// What this process may do, which depends on who runs the test, not on the file.
constexpr QFile::Permissions ForTheCaller = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// Every file of the package, each where its readers look for it.
const InstalledFileRow InstalledFiles[] = {
    {"Program", "/usr/bin/vorlix", Runnable},
    {"DesktopEntry", "/usr/share/applications/org.vorlix.Vorlix.desktop", Readable},
    {"Icon", "/usr/share/icons/hicolor/scalable/apps/org.vorlix.Vorlix.svg", Readable},
    {"ManPage", "/usr/share/man/man1/vorlix.1.gz", Readable},
    {"DolphinMenu", "/usr/share/kio/servicemenus/org.vorlix.Vorlix.swirl.desktop", Readable},
    {"NemoAction", "/usr/share/nemo/actions/vorlix.nemo_action", Readable},
    {"Metainfo", "/usr/share/metainfo/org.vorlix.Vorlix.metainfo.xml", Readable},
    {"Copyright", "/usr/share/doc/vorlix/copyright", Readable},
    {"Changelog", "/usr/share/doc/vorlix/changelog.gz", Readable},
    {"LintianOverrides", "/usr/share/lintian/overrides/vorlix", Readable},
    {"BmpModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-bmp.so", Readable},
    {"GifModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-gif.so", Readable},
    {"HeifModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-heif.so", Readable},
    {"JpegModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-jpeg.so", Readable},
    {"JxlModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-jxl.so", Readable},
    {"PngModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-png.so", Readable},
    {"TiffModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-tiff.so", Readable},
    {"WebPModule", VORLIX_PACKAGED_MODULES "/vorlix-codec-webp.so", Readable},
};

// The lines of a checker's report that are errors or warnings ("E: ...", "W: ...").
QStringList complaints(const QString &report)
{
    // Works on single lines, since the report is split first. "W: vorlix: some-tag" is kept,
    // indented or not, while "I: " and "P: " lines are dropped.
    static const QRegularExpression complaint(QStringLiteral("^\\s*[EW]: "));
    return report.split(QLatin1Char('\n')).filter(complaint);
}

// Puts a tool's report in the test log even when the test passes. An empty report is printed as
// "(nothing)", to tell it from one that was not shown.
void show(const char *what, const QString &text)
{
    std::cout << "[ package ] " << what << ":\n"
              << (text.isEmpty() ? QStringLiteral("(nothing)\n") : text).toStdString() << std::flush;
}

// Base of the fixtures here. They share the one package that DebianPackage::built() returns, so a
// test must not count on having a fresh build.
class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the build is judged just where a package could be
        // tried. After a skip or a failed ASSERT here gtest does not run the test's body.
        if (!package().unavailable().isEmpty())
            GTEST_SKIP() << package().unavailable().toStdString();
        ASSERT_TRUE(package().build().succeeded()) << "dpkg-buildpackage failed:\n" << package().build().said();
    }

    // Static, because the suite-wide functions of InstalledPackage call it without a test object.
    static const DebianPackage &package() { return DebianPackage::built(); }
};

TEST_F(PackageTest, DpkgBuildpackageMakesOnePackage)
{
    // The last six fields between line breaks. When the output ends with a line break the last
    // field is empty, which leaves five lines of text.
    show("dpkg-buildpackage", package().build().standardOutput.section(QLatin1Char('\n'), -6));
    std::cout << "[ package ] dpkg-buildpackage took " << package().buildSeconds() << " s" << std::endl;
    EXPECT_FALSE(package().debPath().isEmpty());
    EXPECT_FALSE(package().changesPath().isEmpty());
}

TEST_F(PackageTest, LintianFindsNoErrorsOrWarnings)
{
    // A tag display limit of 0 lifts lintian's cap on repeats of one tag. The info and pedantic
    // tags appear in the log but do not match complaints(), so they fail nothing.
    const CommandRun lintian
        = runCommand(QStringLiteral("lintian"),
                     {QStringLiteral("--pedantic"), QStringLiteral("--display-info"),
                      QStringLiteral("--tag-display-limit"), QStringLiteral("0"), package().changesPath()});
    show("lintian", lintian.standardOutput);
    ASSERT_TRUE(lintian.succeeded()) << lintian.said();
    // The exit status need not tell of warnings, so the report is searched for them as well.
    // Joining the lines makes a failure print the complaints themselves.
    EXPECT_EQ(complaints(lintian.standardOutput).join(QLatin1Char('\n')).toStdString(), "");
}

// The metainfo with the desktop entry it names, as a software centre's catalogue
// reads them from the package.
TEST_F(PackageTest, MetainfoAndItsDesktopEntryPassAppstreamValidation)
{
    // Extracting only unpacks the files: it needs no root, runs no maintainer scripts and leaves
    // dpkg's database alone.
    const QTemporaryDir tree;
    ASSERT_TRUE(runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), package().debPath(), tree.path()})
                    .succeeded());
    const CommandRun validation = runCommand(
        QStringLiteral("appstreamcli"),
        {QStringLiteral("validate-tree"), QStringLiteral("--pedantic"), QStringLiteral("--no-net"), tree.path()});
    show("appstreamcli validate-tree", validation.standardOutput + validation.standardError);
    EXPECT_TRUE(validation.succeeded()) << validation.said();
    EXPECT_EQ(complaints(validation.standardOutput).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PackageTest, PackageVersionIsTheProgramsVersion)
{
    // The strings must be equal to the last character: 1.2-1 in the control file against 1.2 in
    // the program fails.
    EXPECT_EQ(package().field(QStringLiteral("Version")).toStdString(), VORLIX_VERSION);
}

TEST_F(PackageTest, HoldsNoFilesButThoseItInstalls)
{
    // Equality of the two sets catches both a packaged file that has no row and a row whose file
    // is not packaged. Folders, known by their final slash, are left out.
    QSet<QString> expected;
    for (const InstalledFileRow &row : InstalledFiles)
        expected << QLatin1String(row.path);
    QSet<QString> files;
    show("files", package().contents().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    for (const QString &path : package().contents())
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    // Two equal QSets need not iterate in the same order: the hash is seeded per process.
    const auto listed = [](const QSet<QString> &set) {
        QStringList sorted(set.begin(), set.end());
        sorted.sort();
        return sorted.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(listed(files), listed(expected));
}

// gtest calls the two static functions once per suite, and a derived suite such as InstalledFile
// inherits them, so it too installs before its first test and purges after its last.
class InstalledPackage : public PackageTest
{
protected:
    static void SetUpTestSuite()
    {
        // This runs before any SetUp, so it has to ask for itself whether there is a package to
        // install. The skip or failure is then reported by SetUp, test by test.
        if (package().unavailable().isEmpty() && package().build().succeeded())
            installation = package().install();
    }
    static void TearDownTestSuite()
    {
        // A package left installed would put its files among those that
        // PurgeLeavesNoneOfItsFilesBehind finds already there, and that test would pass over them.
        if (installation.succeeded())
            package().purge();
    }

    void SetUp() override
    {
        PackageTest::SetUp();
        // A skip or a failed ASSERT leaves only the function it stands in. Without this check a
        // skipped test would go on to judge an installation that was not tried.
        if (!IsSkipped() && !HasFatalFailure()) {
            ASSERT_TRUE(installation.succeeded()) << "apt-get install failed:\n" << installation.said();
        }
    }

    // Shared by the derived suites and written anew by each SetUpTestSuite.
    static inline CommandRun installation;
};

class InstalledFile : public InstalledPackage, public ::testing::WithParamInterface<InstalledFileRow>
{ };

TEST_P(InstalledFile, IsWhereItsReadersLookWithItsPermissions)
{
    const QFileInfo file(QLatin1String(GetParam().path));
    ASSERT_TRUE(file.isFile()) << GetParam().path;
    // Equality, not inclusion: a surplus bit, such as write for the group, fails as a missing one
    // does.
    EXPECT_EQ(int(file.permissions() & ~ForTheCaller), int(GetParam().permissions));
}

INSTANTIATE_TEST_SUITE_P(Files, InstalledFile, ::testing::ValuesIn(InstalledFiles),
                         [](const ::testing::TestParamInfo<InstalledFileRow> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(InstalledPackage, ProgramReportsThePackagesVersion)
{
    // The full path, so that no other vorlix found through PATH answers instead.
    const CommandRun version = runCommand(QStringLiteral("/usr/bin/vorlix"), {QStringLiteral("--version")});
    ASSERT_TRUE(version.succeeded()) << version.said();
    EXPECT_EQ(version.standardOutput.toStdString(),
              "vorlix " + package().field(QStringLiteral("Version")).toStdString() + "\n");
}

// Empty when the file cannot be opened. The test that uses it has by then made sure the other set
// is not empty, so an unreadable file cannot pass as a match.
QSet<QString> mediaTypesIn(const QString &path)
{
    QFile file(path);
    QSet<QString> types;
    if (!file.open(QIODevice::ReadOnly))
        return types;
    // Malformed XML ends the loop too, since atEnd() is true after an error; the types read until
    // then are returned.
    for (QXmlStreamReader metainfo(&file); !metainfo.atEnd();)
        if (metainfo.readNext() == QXmlStreamReader::StartElement && metainfo.name() == QLatin1String("mediatype"))
            types << metainfo.readElementText();
    return types;
}

// "MimeType=image/png;image/jpeg;" gives two types: mid(9) cuts off the key with its equals sign,
// and SkipEmptyParts drops the empty piece after the last semicolon.
QSet<QString> mimeTypesOfTheEntry(const QString &path)
{
    QFile file(path);
    QSet<QString> types;
    if (!file.open(QIODevice::ReadOnly))
        return types;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            for (const QString &type : QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                types << type;
    return types;
}

// A software centre lists the program for the picture types the file managers offer
// it on: those it reads.
TEST_F(InstalledPackage, MetainfoProvidesTheTypesTheFileManagersOfferItFor)
{
    const QSet<QString> offered = mimeTypesOfTheEntry(DolphinMenu);
    // Two empty sets would be equal, so the comparison means something only after this.
    ASSERT_FALSE(offered.isEmpty()) << "no MimeType line in " << DolphinMenu.toStdString();
    EXPECT_EQ(mediaTypesIn(Metainfo), offered);
}

class InstalledProgramOnDisplay : public OnDisplay<InstalledPackage>
{
protected:
    void SetUp() override
    {
        OnDisplay<InstalledPackage>::SetUp();
        // A skip in the call above returns just from that call, so it is asked for here before the
        // installation is looked at.
        if (!IsSkipped()) {
            InstalledPackage::SetUp();
        }
    }
};

TEST_F(InstalledProgramOnDisplay, OkSwirlsThePicture)
{
    // One deadline for the key, the OK and the exit together, not 30 seconds for each.
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    RunningFilter filter(RunningFilter::Program{QStringLiteral("/usr/bin/vorlix")}, {picture.path()});
    // To the end of the bar: the largest twist.
    pressOkAfter(filter, {QStringLiteral("End")}, deadline);
    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_TRUE(samePixels(picture.decoded(), literalSwirl(picture.original(), 100)));
}

// Purged, the package leaves no file of its own and no folder it made.
TEST_F(PackageTest, PurgeLeavesNoneOfItsFilesBehind)
{
    const QStringList paths = package().contents();
    // Shared folders such as /usr/bin/ exist before the installation and must outlive the purge.
    // They are noted first, so that just the paths that came with the package count as left over.
    QSet<QString> there;
    for (const QString &path : paths)
        if (QFileInfo::exists(path))
            there << path;
    const CommandRun install = package().install();
    ASSERT_TRUE(install.succeeded()) << install.said();
    // Without this the later check that dpkg no longer knows the package could hold for one that
    // was never installed.
    ASSERT_TRUE(package().installed());
    const CommandRun purge = package().purge();
    ASSERT_TRUE(purge.succeeded()) << purge.said();

    EXPECT_FALSE(package().installed()) << "dpkg still knows of the package after the purge";
    QStringList left;
    for (const QString &path : paths)
        if (!there.contains(path) && QFileInfo::exists(path))
            left << path;
    EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(), "");
    // dpkg's own list of the package's files, which it can keep after a plain removal when there
    // are configuration files; a purge deletes it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/var/lib/dpkg/info/vorlix.list")));
}

} // namespace
