// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopStart.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "ScratchMount.h"
#include "SpawnedFilter.h"
#include "TrashReading.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr QSize PictureSize(61, 47);
constexpr int EndValue = 100; // the twist the End key chooses
// A space and a letter beyond ASCII, for the info file to encode.
const QByteArray PictureName = "sea view \xC3\xA9.png";

enum class Start { Desktop, CallingProgram };
enum class Disk {
    Home, // the home folder's own file system
    OwnTmpfs, // a file system of its own, the folder its top
    ExfatImage, // one without hard links, the folder its top
};
// Where the old picture is to be found afterwards.
enum class Kept { HomeTrash, SharedTrash, OwnTrash, Nowhere };

struct TrashRow
{
    const char *name;
    Start start;
    Disk disk;
    // Prepares the Trash, or the picture, before the program starts: the picture's
    // folder (the top of its file system, for a disk of its own), the home folder, and a
    // folder elsewhere.
    void (*prepare)(const QString &folder, const QString &home, const QString &elsewhere);
    Kept kept;
    // The name the old picture is kept under.
    QByteArray trashName = PictureName;
};

void PrintTo(const TrashRow &row, std::ostream *out)
{
    *out << row.name;
}

QString uid()
{
    return QString::number(::geteuid());
}

void makeFolder(const QString &path, mode_t mode)
{
    if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw std::runtime_error("cannot make " + path.toStdString());
}

void nothingToPrepare(const QString &, const QString &, const QString &)
{ }

// What the administrator prepares: a shared Trash anyone may use, sticky.
void sharedTrash(const QString &folder, const QString &, const QString &)
{
    makeFolder(folder + QStringLiteral("/.Trash"), 01777);
}

// Anyone could remove or rename another's folder in it: not to be used.
void sharedTrashNotSticky(const QString &folder, const QString &, const QString &)
{
    makeFolder(folder + QStringLiteral("/.Trash"), 0777);
}

// Whoever planted it would choose where the picture goes: not to be followed.
void sharedTrashIsALink(const QString &folder, const QString &, const QString &elsewhere)
{
    makeFolder(elsewhere, 01777);
    if (!QFile::link(elsewhere, folder + QStringLiteral("/.Trash")))
        throw std::runtime_error("cannot make the link");
}

// An earlier picture of the same name already in the Trash.
void homeTrashHoldsTheName(const QString &, const QString &home, const QString &)
{
    const QString trash = homeTrashOf(home);
    makeFolder(trash + QStringLiteral("/files"), 0700);
    makeFolder(trash + QStringLiteral("/info"), 0700);
    const QString name = QFile::decodeName(PictureName);
    writeBytes(trash + QStringLiteral("/files/") + name, "an earlier picture");
    writeBytes(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
               "[Trash Info]\nPath=/elsewhere/sea%20view%20%C3%A9.png\nDeletionDate=2026-01-02T03:04:05\n");
}

// The picture has a second name beside it, which is to keep the old picture.
const QString AnotherName = QStringLiteral("another name.png");

void pictureWithAnotherName(const QString &folder, const QString &, const QString &)
{
    const QDir pictures(folder);
    if (::link(QFile::encodeName(pictures.filePath(QFile::decodeName(PictureName))).constData(),
               QFile::encodeName(pictures.filePath(AnotherName)).constData())
        != 0)
        throw std::runtime_error("cannot give the picture another name");
}

class KeepOriginal : public OnDisplay<::testing::TestWithParam<TrashRow>>
{ };

// OK started from the desktop keeps the old picture in the Trash that belongs to its
// file system, under a name of its own, restorable to where it was; where no link can
// be made, or when a program calls Vorlix itself, the save is as it always was and no
// Trash holds anything of it.
TEST_P(KeepOriginal, KeepsTheOldPictureInItsTrashOrNowhere)
{
    const TrashRow &row = GetParam();
    if (row.disk != Disk::Home && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a file system of the row's own";
    const QDeadlineTimer deadline(30s);
    const QTemporaryDir home, elsewhere;
    const PictureFolder folder(
        PictureName, encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png"),
        PictureFolder::Owner::Caller, row.disk == Disk::OwnTmpfs ? QStringLiteral("size=4m") : QString());
    if (row.disk == Disk::OwnTmpfs && !folder.mount()->mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(folder.ready() && home.isValid() && elsewhere.isValid()) << "cannot prepare the folders";
    std::unique_ptr<ScratchMount> exfat;
    if (row.disk == Disk::ExfatImage) {
        // Mounted over the folder emptied, then the picture is written on the new disk.
        ::unlink(folder.pathBytes().constData());
        exfat = ScratchMount::exfatImage(folder.folder(), elsewhere.filePath(QStringLiteral("exfat.img")));
        if (!exfat->mounted())
            GTEST_SKIP() << "cannot make and mount an exFAT image here (mkfs.exfat from exfatprogs, exfat-fuse, "
                            "a loop device, /dev/fuse)";
        folder.restore();
    }
    row.prepare(folder.folder(), home.path(), elsewhere.filePath(QStringLiteral("shared")));
    const QString trashes[] = {homeTrashOf(home.path()), folder.folder() + QStringLiteral("/.Trash/") + uid(),
                               folder.folder() + QStringLiteral("/.Trash-") + uid()};
    QStringList earlier[std::size(trashes)];
    for (size_t at = 0; at < std::size(trashes); ++at)
        earlier[at] = trashEntries(trashes[at]);

    const QDateTime before = QDateTime::currentDateTime();
    FilterExit exit;
    {
        SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(),
                             {.environment = row.start == Start::Desktop ? desktopStartFor(home.path())
                                                                         : callingProgramStartFor(home.path())});
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        exit = filter.waitForExit(deadline);
    }
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_EQ(exit.standardError.toStdString(), "") << "standard error holds nothing on success";
    EXPECT_TRUE(replacedBySwirl(folder.bytes(), swirlOfDistinctPicture(PictureSize, EndValue), folder.originalBytes()));

    for (const Kept where : {Kept::HomeTrash, Kept::SharedTrash, Kept::OwnTrash}) {
        const QString &trash = trashes[int(where)];
        QStringList expected = earlier[int(where)];
        if (where == row.kept) {
            const QString name = QFile::decodeName(row.trashName);
            expected << QStringLiteral("files/") + name
                     << QStringLiteral("info/") + name + QStringLiteral(".trashinfo");
            expected.sort();
            EXPECT_TRUE(
                holdsOldPicture(trash, row.trashName, folder.originalBytes(), folder.pathBytes(), before, after));
        }
        EXPECT_EQ(trashEntries(trash).join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString())
            << "in " << trash.toStdString();
    }
    // trash-list finds the home Trash wherever it runs, but the Trash of a file system it
    // takes for virtual (a tmpfs, a FUSE mount) only in some versions: there the rows
    // rest on the reading above.
    if (row.disk == Disk::Home) {
        EXPECT_EQ(pathsTrashListFinds(home.path()).contains(folder.path()), row.kept == Kept::HomeTrash)
            << "as trash-list reads the Trash";
    }
    QStringList left = folder.leftovers();
    if (left.removeAll(AnotherName) > 0) {
        EXPECT_TRUE(readBytes(QDir(folder.folder()).filePath(AnotherName)) == folder.originalBytes())
            << "the picture's other name no longer holds the old picture";
    }
    left.removeAll(QStringLiteral(".Trash"));
    left.removeAll(QStringLiteral(".Trash-") + uid());
    EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(), "") << "left beside the picture";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeepOriginal,
    ::testing::Values(
        TrashRow{"HomeFileSystem", Start::Desktop, Disk::Home, nothingToPrepare, Kept::HomeTrash},
        TrashRow{"HomeTrashHoldsTheName", Start::Desktop, Disk::Home, homeTrashHoldsTheName, Kept::HomeTrash,
                 "sea view \xC3\xA9.2.png"},
        TrashRow{"PictureWithAnotherName", Start::Desktop, Disk::Home, pictureWithAnotherName, Kept::HomeTrash},
        TrashRow{"OtherFileSystem", Start::Desktop, Disk::OwnTmpfs, nothingToPrepare, Kept::OwnTrash},
        TrashRow{"OtherFileSystemWithSharedTrash", Start::Desktop, Disk::OwnTmpfs, sharedTrash, Kept::SharedTrash},
        TrashRow{"SharedTrashNotSticky", Start::Desktop, Disk::OwnTmpfs, sharedTrashNotSticky, Kept::OwnTrash},
        TrashRow{"SharedTrashIsALink", Start::Desktop, Disk::OwnTmpfs, sharedTrashIsALink, Kept::OwnTrash},
        TrashRow{"FileSystemWithoutHardLinks", Start::Desktop, Disk::ExfatImage, nothingToPrepare, Kept::Nowhere},
        TrashRow{"CalledByAProgram", Start::CallingProgram, Disk::Home, nothingToPrepare, Kept::Nowhere}),
    [](const ::testing::TestParamInfo<TrashRow> &info) { return std::string(info.param.name); });

} // namespace
