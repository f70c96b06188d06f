// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix as a desktop installs it: the build installed into a fresh prefix, its desktop
// entry and the file managers' actions checked by the freedesktop validator and used to
// start the installed program the way a file manager starts it, and no file type
// handed to it as its default opener.
#include "DesktopEntry.h"
#include "PictureCodecs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Installs the build with cmake once per test suite and lets the suite's tests share that prefix.
// Paths inside the prefix come from the fixture's static helpers, and DesktopEntry turns the
// installed entries into the commands to run. External tools and the program itself go through
// waitFor, which bounds their time and gathers exit code and output. The checks move from the
// files in place, through their contents and the default opener, to launching the program on a
// missing picture and finally on a real one in a window.
constexpr auto DesktopId = "org.vorlix.Vorlix";
// The limit for each child process, not for a whole test.
constexpr int StepSeconds = 30;

// Starts out as a failure. An exitCode of -1 means there was no normal exit, as after a crash or a
// kill, so it cannot be mistaken for success.
struct Finished
{
    bool inTime = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits for a started process, killing it when it is still running at the deadline.
Finished waitFor(QProcess &process, QDeadlineTimer deadline)
{
    Finished result;
    // The wait also fails for a program that could not be started, so inTime is false then too.
    // QProcess collects both output channels while it waits, which keeps a talkative child from
    // blocking on a full pipe.
    result.inTime = process.waitForFinished(static_cast<int>(deadline.remainingTime()));
    if (!result.inTime) {
        process.kill();
        // Waits again after the kill, so that the exit status and the last output are there to be
        // read below.
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

Finished run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return waitFor(process, QDeadlineTimer(StepSeconds * 1000));
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstalledVorlix : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must exist before the install command is put together, which takes its path.
        prefix = std::make_unique<QTemporaryDir>();
        install = run(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VORLIX_BUILD_DIR), QStringLiteral("--prefix"),
                       prefix->path()});
    }
    // Deletes the prefix with everything installed in it.
    static void TearDownTestSuite() { prefix.reset(); }

    void SetUp() override
    {
        // Checked here for every test, because the install ran before any of them began. A failed
        // assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(install.inTime && install.exitCode == 0) << "cmake --install failed:\n"
                                                             << install.out.toStdString() << install.err.toStdString();
        ASSERT_TRUE(pictures.isValid());
        // The space in the name makes each launch show that a path with spaces still arrives as
        // one argument.
        folder = pictures.filePath(QStringLiteral("Holiday pictures"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

public:
    // Valid only between the suite's set-up and tear-down, while prefix is set; the path helpers
    // below depend on it as well.
    static QString installed(const QString &relativePath) { return prefix->filePath(relativePath); }
    static QString entryPath() { return installed(QStringLiteral("share/applications/%1.desktop").arg(DesktopId)); }
    static QString dolphinMenuPath()
    {
        return installed(QStringLiteral("share/kio/servicemenus/%1.swirl.desktop").arg(DesktopId));
    }
    static QString nemoActionPath() { return installed(QStringLiteral("share/nemo/actions/vorlix.nemo_action")); }

protected:
    static QString iconPath(const QString &name)
    {
        return installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(name));
    }

    // The entry's command for file, its program found in the prefix's bin folder as a
    // launcher finds it with that folder first on its PATH; `env` stays the system's.
    static QStringList launchCommand(const QString &file, const DesktopEntry &entry = DesktopEntry::read(entryPath()))
    {
        QStringList command = entry.commandFor(file);
        if (const qsizetype program = DesktopEntry::programAt(command); program < command.size())
            command[program] = QStandardPaths::findExecutable(command[program], {installed(QStringLiteral("bin"))});
        return command;
    }
    static QString programIn(const QStringList &command) { return command.value(DesktopEntry::programAt(command)); }

    static inline std::unique_ptr<QTemporaryDir> prefix;
    static inline Finished install;
    QTemporaryDir pictures;
    QString folder;
};

TEST_F(InstalledVorlix, ProgramEntryAndIconAreWhereDesktopsLookForThem)
{
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/vorlix"))).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(entryPath())) << entryPath().toStdString();
    EXPECT_TRUE(QFileInfo::exists(iconPath(QString::fromLatin1(DesktopId))));
}

TEST_F(InstalledVorlix, EntryAndDolphinMenuPassDesktopFileValidateWithoutRemarks)
{
    for (const QString &path : {entryPath(), dolphinMenuPath()}) {
        const Finished validation = run(QStringLiteral("desktop-file-validate"), {path});
        ASSERT_TRUE(validation.inTime);
        EXPECT_EQ(validation.exitCode, 0) << path.toStdString() << ": is desktop-file-utils installed?";
        // Output counts as a failure by itself, since the validator can print a hint or a warning
        // and still exit with 0.
        EXPECT_EQ(validation.out + validation.err, QString()) << (validation.out + validation.err).toStdString();
    }
}

TEST_F(InstalledVorlix, EntryIconIsAWellFormedSvgDrawing)
{
    // Follows the entry's own Icon value to the file, so a name that matches no installed icon
    // fails at the open below.
    const QString icon = iconPath(DesktopEntry::read(entryPath()).value(QStringLiteral("Icon")));
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no icon at " << icon.toStdString();
    QXmlStreamReader svg(&file);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QLatin1String("svg"));
    EXPECT_EQ(svg.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
    EXPECT_FALSE(svg.attributes().value(QLatin1String("viewBox")).isEmpty());
    // Reads to the end because an error further down shows up only when the reader gets there. An
    // error also ends the loop, as atEnd is then true.
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << "line " << svg.lineNumber() << ": " << svg.errorString().toStdString();
}

// As a set, the order and repeats of the types do not matter, and the usual closing semicolon adds
// no empty type: "image/png;image/jpeg;" gives two.
QSet<QString> typesOf(const QString &list)
{
    const QStringList types = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return QSet<QString>(types.begin(), types.end());
}

// The file managers' context menus offer the filter for a picture type exactly when
// the program reads it; the desktop entry offers it for none.
TEST_F(InstalledVorlix, FileManagerActionsOfferTheFilterForExactlyTheFormatsItReads)
{
    const QMimeDatabase mimeTypes;
    // Built from the codecs themselves, so a new codec makes this test fail until both actions
    // list its type.
    QSet<QString> read;
    for (const PictureCodec *codec : pictureCodecs()) {
        // Named by each format's usual extension: the name in lower case, but JPEG XL's is "jxl".
        const QString extension
            = codec->format() == PictureFormat::JpegXl ? QStringLiteral("jxl") : codec->name().toLower();
        const QString example = QStringLiteral("picture.") + extension;
        // Matching by extension looks at the name alone, so no such file has to exist.
        read << mimeTypes.mimeTypeForFile(example, QMimeDatabase::MatchExtension).name();
    }
    // The HEIF codec reads AVIF too; image/heic is the name some systems still give
    // HEIC files, an alias of image/heif.
    read << mimeTypes.mimeTypeForFile(QStringLiteral("picture.avif"), QMimeDatabase::MatchExtension).name()
         << QStringLiteral("image/heic");
    // These types stand in the menu file's main group, unlike its Exec line, which the launcher
    // table reads from the action's group.
    EXPECT_EQ(typesOf(DesktopEntry::read(dolphinMenuPath()).value(QStringLiteral("MimeType"))), read);
    const DesktopEntry nemo = DesktopEntry::read(nemoActionPath(), QStringLiteral("Nemo Action"));
    EXPECT_EQ(typesOf(nemo.value(QStringLiteral("Mimetypes"))), read);
    // One selected file per call: the action's %F is then that one file.
    EXPECT_EQ(nemo.value(QStringLiteral("Selection")), QStringLiteral("s"));
    EXPECT_EQ(DesktopEntry::read(entryPath()).value(QStringLiteral("MimeType")), QString());
}

struct PictureTypeRow
{
    const char *name;
    const char *mimeType;
};

void PrintTo(const PictureTypeRow &row, std::ostream *out)
{
    *out << row.name;
}

// Adds an environment in which the desktop tools can see no associations but those the
// installation brings.
class InstalledVorlixForType : public InstalledVorlix, public testing::WithParamInterface<PictureTypeRow>
{
protected:
    // Only the prefix's files, as a desktop sees them, and no mimeapps.list anywhere.
    QProcessEnvironment desktopWithOnlyThePrefix()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("share")));
        // Nothing creates these folders under empty, so the user's and the system's own
        // associations stay out of the answer.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), empty.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), empty.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), empty.filePath(QStringLiteral("config-dirs")));
        // xdg-mime uses these variables to pick a desktop's own tool; without them it falls back
        // to its generic lookup.
        for (const char *desktop :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            environment.remove(QLatin1String(desktop));
        return environment;
    }

    Finished runOnThePrefix(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(desktopWithOnlyThePrefix());
        process.start(program, arguments);
        return waitFor(process, QDeadlineTimer(StepSeconds * 1000));
    }

    QTemporaryDir empty;
};

// Double-clicking a picture must never open a filter that overwrites it, even with the
// desktop database refreshed as a package's installation refreshes it.
TEST_P(InstalledVorlixForType, NoInstalledFileMakesVorlixTheDefaultOpener)
{
    const QString type = QLatin1String(GetParam().mimeType);
    // Writes the cache that maps types to entries. A MimeType key in the installed entry would get
    // in there and show up in the queries below.
    const Finished database
        = run(QStringLiteral("update-desktop-database"), {installed(QStringLiteral("share/applications"))});
    ASSERT_EQ(database.exitCode, 0) << database.err.toStdString();

    const Finished gio = runOnThePrefix(QStringLiteral("gio"), {QStringLiteral("mime"), type});
    ASSERT_TRUE(gio.inTime);
    // Stricter than asking for the default: gio also lists registered and recommended programs,
    // and Vorlix may be in none of those lists.
    EXPECT_FALSE((gio.out + gio.err).contains(QLatin1String("vorlix"), Qt::CaseInsensitive)) << gio.out.toStdString();
    const Finished xdgMime
        = runOnThePrefix(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    ASSERT_TRUE(xdgMime.inTime);
    // xdg-mime prints nothing when a type has no default, so any name at all fails here.
    EXPECT_EQ(xdgMime.out.trimmed(), QString()) << "is xdg-utils installed? " << xdgMime.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pictures, InstalledVorlixForType,
                         testing::Values(PictureTypeRow{"Png", "image/png"}, PictureTypeRow{"Jpeg", "image/jpeg"},
                                         PictureTypeRow{"WebP", "image/webp"}, PictureTypeRow{"Tiff", "image/tiff"},
                                         PictureTypeRow{"Bmp", "image/bmp"}, PictureTypeRow{"Gif", "image/gif"},
                                         PictureTypeRow{"JpegXl", "image/jxl"}, PictureTypeRow{"Heif", "image/heif"},
                                         PictureTypeRow{"Avif", "image/avif"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InstalledVorlix, ManPageSaysWhatTheProgramDoesAndHowItEnds)
{
    // A missing page reads as empty and then fails on each of the section headings.
    const QString page = QString::fromUtf8(contentsOf(installed(QStringLiteral("share/man/man1/vorlix.1"))));
    for (const char *section : {".SH DESCRIPTION", ".SH EXIT STATUS", ".SH THE FILE", ".SH FORMATS"})
        EXPECT_TRUE(page.contains(QLatin1String(section))) << section;
    EXPECT_FALSE(page.contains(QLatin1Char('@'))) << "a version placeholder was left in the page";
}

struct LauncherRow
{
    const char *name;
    // A function and not a finished path, because the rows are built before the suite's set-up has
    // made the prefix. It is called inside the test.
    QString (*path)();
    // The group that holds the Exec line, which for the Dolphin menu is the action's group and not
    // the main one.
    const char *group;
};

void PrintTo(const LauncherRow &row, std::ostream *out)
{
    *out << row.name;
}

class InstalledLauncher : public InstalledVorlix, public testing::WithParamInterface<LauncherRow>
{ };

// Each way in runs the installed program on the one file, which it then reports.
TEST_P(InstalledLauncher, LaunchesTheProgramOnAMissingPictureWhichItReports)
{
    const QString missing = QDir(folder).filePath(QStringLiteral("not there.png"));
    const QStringList command
        = launchCommand(missing, DesktopEntry::read(GetParam().path(), QLatin1String(GetParam().group)));
    ASSERT_FALSE(programIn(command).isEmpty()) << "the Exec line does not name the installed program";
    // Started the desktop's way, so that OK keeps the original in the Trash.
    ASSERT_EQ(command.mid(0, 2), (QStringList{QStringLiteral("env"), QStringLiteral("VORLIX_KEEP_ORIGINAL=trash")}))
        << command.join(' ').toStdString();
    ASSERT_EQ(command.size(), 4) << command.join(' ').toStdString();

    const Finished filter = run(command[0], command.mid(1));
    ASSERT_TRUE(filter.inTime);
    EXPECT_EQ(filter.exitCode, 1);
    // Qt may print its own warnings around the program's line.
    const QString reported = QStringLiteral("vorlix: cannot read '%1': ").arg(missing);
    const QStringList lines = filter.err.split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(reported); }))
        << filter.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, InstalledLauncher,
    testing::Values(LauncherRow{"DesktopEntry", [] { return InstalledVorlix::entryPath(); }, "Desktop Entry"},
                    LauncherRow{"DolphinMenu", [] { return InstalledVorlix::dolphinMenuPath(); },
                                "Desktop Action swirl"},
                    LauncherRow{"NemoAction", [] { return InstalledVorlix::nemoActionPath(); }, "Nemo Action"}),
    [](const auto &info) { return std::string(info.param.name); });

// The numbers in xdotool's answer, in order.
QList<int> numbersIn(const QString &text)
{
    QList<int> numbers;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (auto match = number.globalMatch(text); match.hasNext();)
        numbers << match.next().captured().toInt();
    return numbers;
}

// The real window on the display, with no window manager to place it or to give it an
// icon, closed with Cancel: a file manager's launch leaves the picture exactly as it was.
TEST_F(InstalledVorlix, EntryOpensThePictureInACentredDialogWithItsIconAndCancelLeavesItAlone)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display in DISPLAY (scripts/run-tests starts one)";

    const QString picturePath = QDir(folder).filePath(QStringLiteral("beach.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0xc0));
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
    const QByteArray before = contentsOf(picturePath);
    const QStringList command = launchCommand(picturePath);
    ASSERT_FALSE(programIn(command).isEmpty()) << "the entry's Exec line does not name the installed program";

    QProcess filter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // In the reference font, so that Cancel is where the layout table puts it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("kde"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(VORLIX_REFERENCE_FONT_CONFIG));
    filter.setProcessEnvironment(environment);
    filter.start(command[0], command.mid(1));
    ASSERT_TRUE(filter.waitForStarted());

    const Finished search = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^Vorlix\\.\\.\\.$")});
    const QString window = search.out.section(QLatin1Char('\n'), 0, 0);
    if (!search.inTime || window.isEmpty()) {
        const Finished gone = waitFor(filter, QDeadlineTimer(0));
        FAIL() << "no window named Vorlix... appeared; the program said: " << gone.err.toStdString();
    }
    const Finished icon = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
    EXPECT_TRUE(icon.out.startsWith(QLatin1String("_NET_WM_ICON(CARDINAL) = ")))
        << "is x11-utils installed? " << icon.out.toStdString();
    const QList<int> place
        = numbersIn(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}).out);
    const QList<int> screen = numbersIn(run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).out);
    ASSERT_GE(place.size(), 5);
    ASSERT_EQ(screen.size(), 2);
    // "Window ID / Position: X,Y (screen: 0) / Geometry: W x H"
    EXPECT_NEAR(place[1] + place[4] / 2, screen[0] / 2, 2);
    EXPECT_NEAR(place[2] + place[5] / 2, screen[1] / 2, 2);

    const Finished click = run(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("190"),
                                QStringLiteral("38"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_EQ(click.exitCode, 0) << click.err.toStdString();

    const Finished closed = waitFor(filter, QDeadlineTimer(StepSeconds * 1000));
    ASSERT_TRUE(closed.inTime) << "Cancel did not end the program";
    EXPECT_EQ(closed.exitCode, 0) << closed.err.toStdString();
    EXPECT_TRUE(contentsOf(picturePath) == before) << "Cancel changed the picture";
}

} // namespace

int main(int argc, char **argv)
{
    // Made before the tests run and kept until they end, since QProcess and other Qt classes used
    // here expect an application object.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
