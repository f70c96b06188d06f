/*
 * Checks that SavePicture replaces a picture file whole or leaves it as it was, and that it gives
 * an exact reason when it refuses. The usual path is to write a small bmp, read it with
 * LoadPicture, alter the file, its folder or its disk, and then save over it. The load has to come
 * before the alteration, which stands for what happens while the dialog is open. Afterwards the
 * tests compare the bytes or pixels and list the folder, so that a forgotten temporary file shows.
 * Those that mount a disk, give files away or act as nobody need root and are skipped without it.
 */
#include "AsNobody.h"
#include "PictureBytes.h"
#include "PictureFile.h"
#include "PixelCompare.h"
#include "QStringPrinting.h"
#include "RuntimeError.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture whose file is larger than 64 KiB whatever the format, so a tiny disk cannot take it.
const QImage Large = distinctPicture(160, 150);

// Hidden and System bring in names with a leading dot and dangling links, so a temporary file
// cannot go unseen. Sorting by name gives the lists a fixed order to compare.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message SavePicture refused with; empty when it saved.
QString saveRefusal(const Picture &picture, const QString &path)
{
    try {
        // Another type of exception is not caught and fails the test. Where a refusal is expected,
        // a save that succeeds fails it as well, because the empty string does not equal the
        // message.
        SavePicture(picture, path);
    } catch (const RuntimeError &error) {
        return error.message();
    }
    return {};
}

// Both values go into one arg() call, which fills the places in a single pass: a path that itself
// holds "%2" stays as it is.
QString cannotSaveBecause(const QString &path, const char *reason)
{
    return QStringLiteral("cannot save '%1': %2; the picture was not changed").arg(path, QLatin1String(reason));
}

// Each test has a folder of its own, removed with the fixture, so the folder's listing holds just
// what the test and the save put there.
class SaveFolder : public ::testing::Test
{
protected:
    // The file is named picture.bmp in whichever folder is given, and the tests' listings rely on
    // that name. The default picture is small, so it differs from Large in size as well as in
    // pixels.
    QString pictureFile(const QString &inFolder, const QImage &picture = distinctPicture(20, 10))
    {
        const QString path = inFolder + QStringLiteral("/picture.bmp");
        writeBytes(path, encodedAs(picture, "bmp"));
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(SaveFolder, SuccessfulSaveKeepsThePermissionBits)
{
    const QString path = pictureFile(folder.path());
    // With the usual umask of 022 a new file gets 0644, so 0640 after the save shows that the old
    // bits were carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    SavePicture(Picture{Large, LoadPicture(path).kind, {}}, path);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask takes off the file type: a regular file with these rights has st_mode 0100640.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Shows that the save took place; an untouched file would have kept its bits as well.
    EXPECT_TRUE(samePixels(QImage(path), Large));
}

TEST_F(SaveFolder, SuccessfulSaveKeepsTheOwner)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString path = pictureFile(folder.path());
    // A file that root makes belongs to uid 0, so a replacement has these ids only if the save
    // hands the owner and group on.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    SavePicture(Picture{Large, LoadPicture(path).kind, {}}, path);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

TEST_F(SaveFolder, SaveThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
    const QString target = pictureFile(folder.filePath(QStringLiteral("pictures")));
    const QString link = folder.filePath(QStringLiteral("shortcut.bmp"));
    // The target is relative, so it counts from the link's folder and not from the working
    // directory of the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("pictures/picture.bmp"), link));

    SavePicture(Picture{Large, LoadPicture(link).kind, {}}, link);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_TRUE(samePixels(QImage(target), Large));
    // Both folders are listed, since a temporary file could be left beside the link as well as
    // beside its target.
    EXPECT_EQ(entriesOf(folder.path()), (QStringList{QStringLiteral("pictures"), QStringLiteral("shortcut.bmp")}));
    EXPECT_EQ(entriesOf(folder.filePath(QStringLiteral("pictures"))), QStringList{QStringLiteral("picture.bmp")});
}

TEST_F(SaveFolder, RemovedFolderIsReportedAndNothingIsCreated)
{
    const QString inner = folder.filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkdir(inner));
    const QString path = pictureFile(inner);
    const Picture picture = LoadPicture(path);
    ASSERT_TRUE(QDir(inner).removeRecursively());

    EXPECT_EQ(saveRefusal(picture, path), cannotSaveBecause(path, "the folder no longer exists"));
    // A save that made the missing folder again to have somewhere to write would fail here.
    EXPECT_FALSE(QFileInfo::exists(inner));
}

// Whatever another program put at the path while the dialog was open is its newer
// version of the picture, and stays.
struct ChangedWhileOpenCase
{
    const char *name;
    // Gets the picture's path and the bytes of the other version; a case that only deletes ignores
    // the bytes.
    std::function<void(const QString &path, const QByteArray &otherVersion)> change;
};

class SaveAfterAnotherProgram : public ::testing::TestWithParam<ChangedWhileOpenCase>
{
protected:
    QTemporaryDir folder;
};

TEST_P(SaveAfterAnotherProgram, KeepsItsVersionOfTheFile)
{
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    writeBytes(path, encodedAs(distinctPicture(20, 10), "bmp"));
    const Picture picture = LoadPicture(path);
    // One pixel wider than the picture that was loaded, so the comparison below can tell the newer
    // version from the old one.
    const QByteArray otherVersion = encodedAs(distinctPicture(21, 10), "bmp");
    GetParam().change(path, otherVersion);

    EXPECT_EQ(saveRefusal(picture, path),
              cannotSaveBecause(path, "the file was changed, moved or deleted by another program while the dialog was open"));
    // After Deleted there are no bytes to compare. In the other two cases the other program's
    // bytes must still be there, and they must be the folder's one entry.
    if (QFileInfo::exists(path)) {
        EXPECT_EQ(readBytes(path), otherVersion);
    }
    EXPECT_EQ(entriesOf(folder.path()).size(), QFileInfo::exists(path) ? 1 : 0) << "a deleted file is not made anew";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SaveAfterAnotherProgram,
    ::testing::Values(ChangedWhileOpenCase{"RewrittenInPlace", [](const QString &path, const QByteArray &other) { writeBytes(path, other); }},
                      ChangedWhileOpenCase{"ReplacedByRename",
                                           [](const QString &path, const QByteArray &other) {
                                               // The rename puts another file at the path, with an
                                               // inode of its own, while RewrittenInPlace keeps the
                                               // inode and changes the content. The save has to
                                               // notice both.
                                               writeBytes(path + QStringLiteral(".new"), other);
                                               ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                                        QFile::encodeName(path).constData());
                                           }},
                      ChangedWhileOpenCase{"Deleted", [](const QString &path, const QByteArray &) { QFile::remove(path); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveFolder, FileReplacedByAFolderIsLeftAlone)
{
    const QString path = pictureFile(folder.path());
    const Picture picture = LoadPicture(path);
    // mkdir fails on a name that is taken, so the file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));

    EXPECT_EQ(saveRefusal(picture, path), cannotSaveBecause(path, "it is no longer a file"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

// ---- on a tiny disk ----

// Fills the file system that holds folder up to the last page, then gives back roomLeft bytes.
void fillDisk(const QString &folder, qint64 roomLeft)
{
    const QString fillerPath = folder + QStringLiteral("/filler");
    QFile filler(fillerPath);
    // Unbuffered, so that each write reaches the file system and its result tells whether there
    // was room. A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // A write that is cut short or fails ends the loop, so the filler then holds whatever fitted.
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    // With a filler of 61440 bytes and 16384 to give back, it shrinks to 45056. The lower bound of
    // 0 covers a filler smaller than the room asked for.
    ASSERT_TRUE(filler.resize(std::max<qint64>(0, QFileInfo(fillerPath).size() - roomLeft)));
}

struct FullDiskCase
{
    const char *name;
    qint64 roomLeft;
};

class SaveOnFullDisk : public SaveFolder, public ::testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(SaveOnFullDisk, LeavesTheOldFileWholeAndNoTemporaryFile)
{
    // Mounted before the picture is written, because a mount hides what the folder held until
    // then. Large is bigger than this whole disk, so it cannot fit in either case.
    TmpfsMount disk(folder.path(), QStringLiteral("size=64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    const QString path = pictureFile(folder.path());
    const QByteArray before = readBytes(path);
    // Read while the disk still has room; only the save itself is to meet the full disk.
    const Picture picture = LoadPicture(path);
    fillDisk(folder.path(), GetParam().roomLeft);

    EXPECT_EQ(saveRefusal(Picture{Large, picture.kind, {}}, path), cannotSaveBecause(path, "the disk is full"));
    EXPECT_TRUE(readBytes(path) == before) << "the file changed";
    EXPECT_EQ(entriesOf(folder.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("picture.bmp")}));
}

// With some room left the write stops part way, which a buffered QSaveFile would not report.
INSTANTIATE_TEST_SUITE_P(Room, SaveOnFullDisk,
                         ::testing::Values(FullDiskCase{"NoRoomAtAll", 0}, FullDiskCase{"RoomForPart", 16384}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveFolder, FolderOnAReadOnlyDiskIsReportedAndTheFileLeftAlone)
{
    // Large fits on this disk with room to spare, so the refusal comes from the read-only mount
    // and not from a lack of space.
    TmpfsMount disk(folder.path(), QStringLiteral("size=1m"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    const QString path = pictureFile(folder.path());
    const QByteArray before = readBytes(path);
    const Picture picture = LoadPicture(path);
    ASSERT_TRUE(disk.remountReadOnly());

    EXPECT_EQ(saveRefusal(Picture{Large, picture.kind, {}}, path), cannotSaveBecause(path, "the disk is read-only"));
    EXPECT_TRUE(readBytes(path) == before) << "the file changed";
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

// ---- as a user without the rights ----

struct PermissionCase
{
    const char *name;
    mode_t folderMode;
    mode_t fileMode;
    // The middle part of the message, as cannotSaveBecause takes it.
    const char *reason;
};

class SaveWithoutPermission : public SaveFolder, public ::testing::WithParamInterface<PermissionCase>
{
};

TEST_P(SaveWithoutPermission, IsReportedAndTheFileLeftAlone)
{
    // Permission bits do not hold root back, so the save is made in a process of its own that runs
    // as nobody, and its message comes back through standard error.
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    const QString inner = folder.filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkdir(inner));
    // QTemporaryDir makes its folder for the owner alone; without this nobody could not even reach
    // the album inside.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString path = pictureFile(inner);
    const QByteArray before = readBytes(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), GetParam().fileMode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(inner).constData(), GetParam().folderMode), 0);

    const ToolRun run = runToolAsNobody(folder.path(), QStringLiteral("resave"), path);
    if (!run.started)
        GTEST_SKIP() << "cannot run as nobody through setpriv";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, cannotSaveBecause(path, GetParam().reason));
    EXPECT_TRUE(readBytes(path) == before) << "the file changed";
    EXPECT_EQ(entriesOf(inner), QStringList{QStringLiteral("picture.bmp")});
}

// In the first case the folder would allow a rename over the file, since that needs no right to
// the file itself, so the refusal must come from the file's own bits. In the second the file may
// be written but nothing can be created beside it.
INSTANTIATE_TEST_SUITE_P(Rights, SaveWithoutPermission,
                         ::testing::Values(PermissionCase{"ReadOnlyFile", 0777, 0444, "the file is read-only"},
                                           PermissionCase{"ReadOnlyFolder", 0555, 0666, "the folder is read-only"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveFolder, NobodyCanResaveAFileItMayWrite)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    // Grants both rights that the two cases above take away one at a time. That this save succeeds
    // shows their refusals come from the modes and not from running as nobody.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString path = pictureFile(folder.path());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // Decoded before the tool runs, since the tool writes over this file.
    const QImage before(path);
    const ToolRun run = runToolAsNobody(folder.path(), QStringLiteral("resave"), path);
    if (!run.started)
        GTEST_SKIP() << "cannot run as nobody through setpriv";
    EXPECT_EQ(run.exitStatus, 0) << run.standardError.toStdString();
    EXPECT_TRUE(samePixels(QImage(path), before));
}

} // namespace
