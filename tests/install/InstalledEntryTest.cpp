// Vorlix as a desktop installs it: the build installed into a fresh prefix, its desktop
// entry checked by the freedesktop validator and used to start the installed program
// the way a file manager's "Open With" starts it.
#include "DesktopEntry.h"
#include "PictureFormat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr auto DesktopId = "org.vorlix.Vorlix";
constexpr int StepSeconds = 30;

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
    result.inTime = process.waitForFinished(static_cast<int>(deadline.remainingTime()));
    if (!result.inTime) {
        process.kill();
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
        prefix = std::make_unique<QTemporaryDir>();
        install = run(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VORLIX_BUILD_DIR), QStringLiteral("--prefix"), prefix->path()});
    }
    static void TearDownTestSuite() { prefix.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(install.inTime && install.exitCode == 0) << "cmake --install failed:\n"
                                                             << install.out.toStdString() << install.err.toStdString();
        ASSERT_TRUE(pictures.isValid());
        folder = pictures.filePath(QStringLiteral("Holiday pictures"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    static QString installed(const QString &relativePath) { return prefix->filePath(relativePath); }
    static QString entryPath() { return installed(QStringLiteral("share/applications/%1.desktop").arg(DesktopId)); }
    static QString iconPath(const QString &name)
    {
        return installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(name));
    }

    // The entry's command for file, its program found in the prefix's bin folder as a
    // launcher finds it with that folder first on its PATH.
    static QStringList launchCommand(const QString &file)
    {
        QStringList command = DesktopEntry::read(entryPath()).commandFor(file);
        if (!command.isEmpty())
            command[0] = QStandardPaths::findExecutable(command[0], {installed(QStringLiteral("bin"))});
        return command;
    }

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

TEST_F(InstalledVorlix, EntryPassesDesktopFileValidateWithoutRemarks)
{
    const Finished validation = run(QStringLiteral("desktop-file-validate"), {entryPath()});
    ASSERT_TRUE(validation.inTime);
    EXPECT_EQ(validation.exitCode, 0) << "is desktop-file-utils installed?";
    EXPECT_EQ(validation.out + validation.err, QString()) << (validation.out + validation.err).toStdString();
}

TEST_F(InstalledVorlix, EntryIconIsAWellFormedSvgDrawing)
{
    const QString icon = iconPath(DesktopEntry::read(entryPath()).value(QStringLiteral("Icon")));
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no icon at " << icon.toStdString();
    QXmlStreamReader svg(&file);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QLatin1String("svg"));
    EXPECT_EQ(svg.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
    EXPECT_FALSE(svg.attributes().value(QLatin1String("viewBox")).isEmpty());
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << "line " << svg.lineNumber() << ": " << svg.errorString().toStdString();
}

// "Open With" offers the filter for a picture type exactly when the program reads it.
TEST_F(InstalledVorlix, EntryOffersTheFilterForExactlyTheFormatsItReads)
{
    const QMimeDatabase mimeTypes;
    QSet<QString> read;
    for (const PictureFormat format :
         {PictureFormat::Bmp, PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Gif, PictureFormat::Tiff, PictureFormat::WebP}) {
        const QString example = QStringLiteral("picture.") + QString::fromLatin1(qtFormatName(format));
        read << mimeTypes.mimeTypeForFile(example, QMimeDatabase::MatchExtension).name();
    }
    const QStringList offered =
        DesktopEntry::read(entryPath()).value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), read) << "MimeType=" << offered.join(';').toStdString();
}

TEST_F(InstalledVorlix, EntryLaunchesTheProgramOnAMissingPictureWhichItReports)
{
    const QString missing = QDir(folder).filePath(QStringLiteral("not there.png"));
    const QStringList command = launchCommand(missing);
    ASSERT_FALSE(command.value(0).isEmpty()) << "the entry's Exec line does not name the installed program";

    const Finished filter = run(command[0], command.mid(1));
    ASSERT_TRUE(filter.inTime);
    EXPECT_EQ(filter.exitCode, 1);
    // Qt may print its own warnings around the program's line.
    const QString reported = QStringLiteral("vorlix: cannot read '%1': ").arg(missing);
    const QStringList lines = filter.err.split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(reported); }))
        << filter.err.toStdString();
}

// The real window on the display, closed with Cancel: a file manager's launch leaves
// the picture exactly as it was.
TEST_F(InstalledVorlix, EntryOpensThePictureInTheDialogAndCancelLeavesItAlone)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display in DISPLAY (scripts/run-tests starts one)";

    const QString picturePath = QDir(folder).filePath(QStringLiteral("beach.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0xc0));
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
    const QByteArray before = contentsOf(picturePath);
    const QStringList command = launchCommand(picturePath);
    ASSERT_FALSE(command.value(0).isEmpty()) << "the entry's Exec line does not name the installed program";

    QProcess filter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    filter.setProcessEnvironment(environment);
    filter.start(command[0], command.mid(1));
    ASSERT_TRUE(filter.waitForStarted());

    const Finished search = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), QStringLiteral("^Vorlix\\.\\.\\.$")});
    const QString window = search.out.section(QLatin1Char('\n'), 0, 0);
    if (!search.inTime || window.isEmpty()) {
        const Finished gone = waitFor(filter, QDeadlineTimer(0));
        FAIL() << "no window named Vorlix... appeared; the program said: " << gone.err.toStdString();
    }
    const Finished click = run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("190"),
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
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
