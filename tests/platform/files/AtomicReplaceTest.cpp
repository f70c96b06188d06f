// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicReplace.h"
#include "AsNobody.h"
#include "PictureBytes.h"
#include "PictureFile.h"
#include "PixelCompare.h"
#include "QStringPrinting.h"
#include "RuntimeError.h"
#include "ScratchMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A picture whose file is larger than 64 KiB whatever the format, so a tiny disk cannot take it.
const QImage Large = distinctPicture(160, 150);

// The stamp of the file at path as a read takes it: from a descriptor open on it.
FileStamp stampOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status{};
    const bool known = fd >= 0 && ::fstat(fd, &status) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? FileStamp::of(status) : FileStamp();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a save writes, handed over in one piece.
std::function<void(ByteSink &)> writing(const char *contents)
{
    return [contents](ByteSink &file) { file.append(contents, qsizetype(std::strlen(contents))); };
}

// Whether condition came true within half a minute, looked at every millisecond.
bool eventually(const std::function<bool()> &condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The new files beside the picture that have taken its mode: a save makes its new
// file readable by its owner alone, and copying the old file's attributes is the last
// thing it does to it before it waits for the old file's lock.
int newFilesReadyBeside(const QString &folder, const QString &picture)
{
    const QFile::Permissions mode = QFileInfo(folder + QLatin1Char('/') + picture).permissions();
    int ready = 0;
    for (const QString &entry : entriesOf(folder))
        if (entry != picture && QFileInfo(folder + QLatin1Char('/') + entry).permissions() == mode)
            ++ready;
    return ready;
}

// The exclusive lock on the file at path, held as another program working on it holds it.
class OtherProgramsLock
{
public:
    explicit OtherProgramsLock(const QString &path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    { }
    ~OtherProgramsLock() { release(); }
    OtherProgramsLock(const OtherProgramsLock &) = delete;
    OtherProgramsLock &operator=(const OtherProgramsLock &) = delete;

    bool take() { return m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) == 0; }
    void release()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor;
};

// The message SavePicture refused with; empty when it saved.
QString saveRefusal(const Picture &picture, const QString &path)
{
    try {
        SavePicture(picture, path);
    } catch (const RuntimeError &error) {
        return error.message();
    }
    return {};
}

QString cannotSaveBecause(const QString &path, const char *reason)
{
    return QStringLiteral("cannot save '%1': %2; the picture was not changed").arg(path, QLatin1String(reason));
}

constexpr char ChangedByAnother[]
    = "the file was changed, moved or deleted by another program while the dialog was open";

class SaveFolder : public ::testing::Test
{
protected:
    QString pictureFile(const QString &inFolder, const QImage &picture = distinctPicture(20, 10))
    {
        const QString path = inFolder + QStringLiteral("/picture.bmp");
        writeBytes(path, encodedAs(picture, "bmp"));
        return path;
    }

    QTemporaryDir folder;
};

// ---- what the file keeps besides its pixels ----

// Everything of a file but its contents, as a user would list it: mode bits, owner,
// ACL (as getfacl prints it) and the extended attributes outside system.*.
struct FileAttributes
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string acl;
    std::map<std::string, std::string> extended;

    bool operator==(const FileAttributes &) const = default;
};

std::ostream &operator<<(std::ostream &out, const FileAttributes &attributes)
{
    out << "mode " << std::oct << attributes.mode << std::dec << ", owner " << attributes.owner << ':'
        << attributes.group << ", ACL " << attributes.acl << ", attributes {";
    for (const auto &[name, value] : attributes.extended)
        out << ' ' << name << '=' << ::testing::PrintToString(value);
    return out << " }";
}

std::string aclText(const QByteArray &path)
{
    acl_t acl = ::acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    if (acl == nullptr)
        return "(none)";
    char *text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text != nullptr ? text : "(unprintable)";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

std::map<std::string, std::string> extendedAttributesOf(const QByteArray &path)
{
    std::map<std::string, std::string> attributes;
    std::vector<char> names(size_t(std::max<ssize_t>(0, ::listxattr(path.constData(), nullptr, 0))));
    names.resize(size_t(std::max<ssize_t>(0, ::listxattr(path.constData(), names.data(), names.size()))));
    for (const char *name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
        if (std::string_view(name).starts_with("system."))
            continue;
        std::string value(size_t(std::max<ssize_t>(0, ::getxattr(path.constData(), name, nullptr, 0))), '\0');
        value.resize(size_t(std::max<ssize_t>(0, ::getxattr(path.constData(), name, value.data(), value.size()))));
        attributes[name] = value;
    }
    return attributes;
}

FileAttributes attributesOf(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat status{};
    if (::stat(bytes.constData(), &status) != 0)
        return {};
    return {status.st_mode & 07777, status.st_uid, status.st_gid, aclText(bytes), extendedAttributesOf(bytes)};
}

bool setAcl(const QByteArray &path, const char *text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = ::acl_from_text(text);
    const bool set = acl != nullptr && ::acl_set_file(path.constData(), type, acl) == 0;
    ::acl_free(acl);
    return set;
}

bool setAttribute(const QByteArray &path, const char *name, const std::string &value)
{
    return ::setxattr(path.constData(), name, value.data(), value.size(), 0) == 0;
}

bool giveToNobody(const QByteArray &path)
{
    return ::chown(path.constData(), 65534, 65534) == 0;
}

// A named user with more rights than the mask lets through: saved wrongly, the group
// bits widen to the group entry's rw.
constexpr char NarrowMaskAcl[] = "u::rw-,u:65534:rw-,g::rw-,m::r--,o::---";

bool userAttributes(const QByteArray &path)
{
    return setAttribute(path, "user.xdg.tags", "holiday,beach")
        && setAttribute(path, "user.xdg.origin.url", "https://example.org/beach.bmp")
        && setAttribute(path, "user.checksum", std::string("\0\x01\xff binary", 10));
}

enum Needs { Nothing = 0, Root = 1, Acls = 2, UserAttributes = 4, TrustedAttributes = 8 };

struct AttributeRow
{
    const char *name;
    int needs;
    bool (*setUp)(const QByteArray &path);
};

void PrintTo(const AttributeRow &row, std::ostream *out)
{
    *out << row.name;
}

// What the folder's file system can hold, tried on a scratch file in it.
bool folderHolds(const QString &folder, Needs what)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.probe"));
    writeBytes(QFile::decodeName(probe), "probe");
    const bool holds = what == Acls ? setAcl(probe, "u::rw-,u:65534:r--,g::r--,m::r--,o::r--")
        : what == UserAttributes    ? setAttribute(probe, "user.probe", "1")
        : what == TrustedAttributes ? setAttribute(probe, "trusted.probe", "1")
                                    : true;
    ::unlink(probe.constData());
    return holds;
}

class SaveKeeps : public SaveFolder, public ::testing::WithParamInterface<AttributeRow>
{ };

TEST_P(SaveKeeps, TheFilesAttributes)
{
    const AttributeRow &row = GetParam();
    if ((row.needs & Root) != 0 && !runningAsRoot())
        GTEST_SKIP() << "only root may do this to a file";
    for (const Needs what : {Acls, UserAttributes, TrustedAttributes})
        if ((row.needs & what) != 0 && !folderHolds(folder.path(), what))
            GTEST_SKIP() << "the file system of " << folder.path().toStdString() << " cannot hold "
                         << (what == Acls                 ? "ACLs"
                                 : what == UserAttributes ? "user.* attributes"
                                                          : "trusted.* attributes");
    const QString path = pictureFile(folder.path());
    ASSERT_TRUE(row.setUp(QFile::encodeName(path))) << "cannot give the file its attributes: " << std::strerror(errno);
    const FileAttributes before = attributesOf(path);

    SavePicture(Picture{Large, LoadPicture(path).kind, {}}, path);

    EXPECT_EQ(attributesOf(path), before);
    EXPECT_TRUE(samePixels(QImage(path), Large));
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, SaveKeeps,
    ::testing::Values(
        AttributeRow{"PermissionBits", Nothing,
                     [](const QByteArray &path) { return ::chmod(path.constData(), 0640) == 0; }},
        AttributeRow{"SetUserIdBit", Nothing,
                     [](const QByteArray &path) { return ::chmod(path.constData(), 04755) == 0; }},
        AttributeRow{"SetGroupIdBit", Nothing,
                     [](const QByteArray &path) { return ::chmod(path.constData(), 02775) == 0; }},
        AttributeRow{"ModeZero", Root, [](const QByteArray &path) { return ::chmod(path.constData(), 0) == 0; }},
        AttributeRow{"OwnerAndGroupOfAnotherUser", Root, giveToNobody},
        AttributeRow{"AclWithNamedUserAndNarrowMask", Acls,
                     [](const QByteArray &path) { return setAcl(path, NarrowMaskAcl); }},
        // The new file must not take on what the folder gives files made in it.
        AttributeRow{"NoAclInAFolderWithADefaultAcl", Acls,
                     [](const QByteArray &path) {
                         return setAcl(QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath()),
                                       "u::rwx,u:65534:rwx,g::rwx,m::rwx,o::r-x", ACL_TYPE_DEFAULT);
                     }},
        AttributeRow{"UserAttributes", UserAttributes, userAttributes},
        AttributeRow{"TrustedAttributeSavedByRoot", Root | TrustedAttributes,
                     [](const QByteArray &path) { return setAttribute(path, "trusted.vorlix.origin", "scanner"); }},
        // The order matters here: a change of owner clears the set-id bits, a change
        // of mode rewrites the ACL's mask.
        AttributeRow{"AllOfThemOnAnotherUsersFile", Root | Acls | UserAttributes,
                     [](const QByteArray &path) {
                         return giveToNobody(path) && ::chmod(path.constData(), 06770) == 0
                             && setAcl(path, "u::rwx,u:0:rw-,g::rwx,m::r-x,o::---") && userAttributes(path);
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveFolder, NameAsLongAsTheFolderAllowsIsSaved)
{
    const long longestName = ::pathconf(QFile::encodeName(folder.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(longestName, 4);
    const QString path
        = folder.filePath(QString(int(std::min(longestName, 255L)) - 4, QLatin1Char('n')) + QStringLiteral(".bmp"));
    writeBytes(path, encodedAs(distinctPicture(20, 10), "bmp"));

    EXPECT_EQ(saveRefusal(Picture{Large, LoadPicture(path).kind, {}}, path), QString());
    EXPECT_TRUE(samePixels(QImage(path), Large));
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QFileInfo(path).fileName()});
}

// The new picture takes the name's place whole, so other names of the same file
// (hard links) keep the old picture: never a file that is half of each.
TEST_F(SaveFolder, OtherHardLinksKeepTheOldPicture)
{
    const QString path = pictureFile(folder.path());
    const QString otherName = folder.filePath(QStringLiteral("same-picture.bmp"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
    const QByteArray before = readBytes(path);

    SavePicture(Picture{Large, LoadPicture(path).kind, {}}, path);

    EXPECT_TRUE(samePixels(QImage(path), Large));
    EXPECT_TRUE(readBytes(otherName) == before) << "the other name's picture changed";
}

TEST_F(SaveFolder, SaveThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
    const QString target = pictureFile(folder.filePath(QStringLiteral("pictures")));
    const QString link = folder.filePath(QStringLiteral("shortcut.bmp"));
    ASSERT_TRUE(QFile::link(QStringLiteral("pictures/picture.bmp"), link));

    SavePicture(Picture{Large, LoadPicture(link).kind, {}}, link);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_TRUE(samePixels(QImage(target), Large));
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
    EXPECT_FALSE(QFileInfo::exists(inner));
}

// Whatever another program put at the path while the dialog was open is its newer
// version of the picture, and stays.
struct ChangedWhileOpenCase
{
    const char *name;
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
    const QByteArray otherVersion = encodedAs(distinctPicture(21, 10), "bmp");
    GetParam().change(path, otherVersion);

    EXPECT_EQ(saveRefusal(picture, path), cannotSaveBecause(path, ChangedByAnother));
    if (QFileInfo::exists(path)) {
        EXPECT_EQ(readBytes(path), otherVersion);
    }
    EXPECT_EQ(entriesOf(folder.path()).size(), QFileInfo::exists(path) ? 1 : 0) << "a deleted file is not made anew";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SaveAfterAnotherProgram,
    ::testing::Values(
        ChangedWhileOpenCase{"RewrittenInPlace",
                             [](const QString &path, const QByteArray &other) { writeBytes(path, other); }},
        ChangedWhileOpenCase{"ReplacedByRename",
                             [](const QString &path, const QByteArray &other) {
                                 writeBytes(path + QStringLiteral(".new"), other);
                                 ::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                          QFile::encodeName(path).constData());
                             }},
        ChangedWhileOpenCase{"Deleted", [](const QString &path, const QByteArray &) { QFile::remove(path); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- two saves of the same file at once ----

TEST_F(SaveFolder, SaveFinishedWhileAnotherWasWritingIsNotOverwrittenByIt)
{
    const QString path = pictureFile(folder.path());
    const FileStamp loaded = stampOf(path);
    QString secondSave = QStringLiteral("not run");

    const QString firstSave = replaceFileAtomically(
        path,
        [&](ByteSink &file) {
            file.append("first");
            secondSave = replaceFileAtomically(path, writing("second"), loaded);
        },
        loaded);

    EXPECT_EQ(secondSave, QString());
    EXPECT_EQ(firstSave, QLatin1String(ChangedByAnother));
    EXPECT_EQ(readBytes(path), "second");
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

// Both saves hold the old file open and wait for its lock, which another program holds
// meanwhile; once it is free, the first save to take it replaces the file, and the
// other finds the name leading to that one's new file.
TEST_F(SaveFolder, SaveWaitingForAnothersLockIsRefusedOnceItIsFree)
{
    const QString path = pictureFile(folder.path());
    // Another mode than the one a new file starts with, so that a new file shows when it has taken it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const FileStamp loaded = stampOf(path);
    OtherProgramsLock otherProgram(path);
    ASSERT_TRUE(otherProgram.take());

    auto firstSave
        = std::async(std::launch::async, [&] { return replaceFileAtomically(path, writing("first"), loaded); });
    auto secondSave
        = std::async(std::launch::async, [&] { return replaceFileAtomically(path, writing("second"), loaded); });
    EXPECT_TRUE(eventually([&] { return newFilesReadyBeside(folder.path(), QStringLiteral("picture.bmp")) == 2; }));
    otherProgram.release();
    const QString first = firstSave.get();
    const QString second = secondSave.get();

    // Either may take the lock first: that one saves, and the other is refused.
    EXPECT_TRUE(first.isEmpty() || second.isEmpty()) << "neither save replaced the file";
    EXPECT_EQ(first.isEmpty() ? second : first, QLatin1String(ChangedByAnother));
    EXPECT_EQ(readBytes(path), first.isEmpty() ? "first" : "second");
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

// Kept in the Trash only once replaced: a save that links the old file into the Trash
// and then finds it changed by another program takes the entry away again.
TEST_F(SaveFolder, SaveRefusedAfterLinkingTheOldFileIntoTheTrashLeavesNoEntry)
{
    const QString path = pictureFile(folder.path());
    const FileStamp loaded = stampOf(path);
    const QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const bool dataHomeWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString trashFiles = data.filePath(QStringLiteral("Trash/files"));
    // The save links the old file into the Trash before it waits for the file's lock, held here.
    OtherProgramsLock otherProgram(path);
    ASSERT_TRUE(otherProgram.take());

    auto save = std::async(std::launch::async, [&] {
        return replaceFileAtomically(path, writing("new"), loaded, OldContents::KeptInTrash);
    });
    const bool linked = eventually([&] { return entriesOf(trashFiles) == QStringList{QStringLiteral("picture.bmp")}; });
    writeBytes(path, "another program's");
    otherProgram.release();
    const QString refusal = save.get();
    if (dataHomeWasSet)
        qputenv("XDG_DATA_HOME", dataHomeBefore);
    else
        qunsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(linked) << "the old file was never linked into the Trash";
    EXPECT_EQ(refusal, QLatin1String(ChangedByAnother));
    EXPECT_EQ(entriesOf(trashFiles), QStringList());
    EXPECT_EQ(entriesOf(data.filePath(QStringLiteral("Trash/info"))), QStringList());
    EXPECT_EQ(readBytes(path), "another program's");
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

TEST_F(SaveFolder, FileLockedByAnotherProgramIsLeftAlone)
{
    const QString path = pictureFile(folder.path());
    const QByteArray before = readBytes(path);
    OtherProgramsLock otherProgram(path);
    ASSERT_TRUE(otherProgram.take());

    EXPECT_EQ(replaceFileAtomically(path, writing("new"), stampOf(path)),
              QStringLiteral("the file is locked by another program"));
    otherProgram.release();
    EXPECT_TRUE(readBytes(path) == before) << "the file changed";
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

TEST_F(SaveFolder, FileReplacedByAFolderIsLeftAlone)
{
    const QString path = pictureFile(folder.path());
    const Picture picture = LoadPicture(path);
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
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) { }
    filler.close();
    ASSERT_TRUE(filler.resize(std::max<qint64>(0, QFileInfo(fillerPath).size() - roomLeft)));
}

struct FullDiskCase
{
    const char *name;
    qint64 roomLeft;
};

class SaveOnFullDisk : public SaveFolder, public ::testing::WithParamInterface<FullDiskCase>
{ };

TEST_P(SaveOnFullDisk, LeavesTheOldFileWholeAndNoTemporaryFile)
{
    ScratchMount disk(folder.path(), QStringLiteral("size=64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    const QString path = pictureFile(folder.path());
    const QByteArray before = readBytes(path);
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
    ScratchMount disk(folder.path(), QStringLiteral("size=1m"));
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

// A memory stick's FAT, and other file systems that keep no ACL or extended attribute:
// there is nothing of them to keep, and the save goes on.
TEST_F(SaveFolder, FolderOnADiskWithoutExtendedAttributesIsSaved)
{
    ScratchMount disk(folder.path(), QStringLiteral("mode=0755"), QStringLiteral("ramfs"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a ramfs (needs root)";
    const QString path = pictureFile(folder.path());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const Picture picture = LoadPicture(path);

    SavePicture(Picture{Large, picture.kind, {}}, path);

    EXPECT_TRUE(samePixels(QImage(path), Large));
    EXPECT_EQ(attributesOf(path).mode, mode_t(0640));
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("picture.bmp")});
}

// ---- as a user without the rights ----

struct PermissionCase
{
    const char *name;
    mode_t folderMode;
    mode_t fileMode;
    const char *reason;
};

class SaveWithoutPermission : public SaveFolder, public ::testing::WithParamInterface<PermissionCase>
{ };

TEST_P(SaveWithoutPermission, IsReportedAndTheFileLeftAlone)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    const QString inner = folder.filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkdir(inner));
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

INSTANTIATE_TEST_SUITE_P(Rights, SaveWithoutPermission,
                         ::testing::Values(PermissionCase{"ReadOnlyFile", 0777, 0444, "the file is read-only"},
                                           PermissionCase{"ReadOnlyFolder", 0555, 0666, "the folder is read-only"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveFolder, NobodyCanResaveAFileItMayWrite)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString path = pictureFile(folder.path());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const QImage before(path);
    const ToolRun run = runToolAsNobody(folder.path(), QStringLiteral("resave"), path);
    if (!run.started)
        GTEST_SKIP() << "cannot run as nobody through setpriv";
    EXPECT_EQ(run.exitStatus, 0) << run.standardError.toStdString();
    EXPECT_TRUE(samePixels(QImage(path), before));
}

// A saver who may write the file but is not in its group: the new file can only be in
// the saver's own group, which must not gain what the old group could do.
struct ForeignGroupRow
{
    const char *name;
    mode_t mode;
    const char *acl; // null: the mode alone
    mode_t savedMode;
    const char *savedAcl;
};

void PrintTo(const ForeignGroupRow &row, std::ostream *out)
{
    *out << row.name;
}

class SaveByAnotherGroup : public SaveFolder, public ::testing::WithParamInterface<ForeignGroupRow>
{ };

TEST_P(SaveByAnotherGroup, GivesTheSaversGroupNoMoreThanEveryoneElse)
{
    const ForeignGroupRow &row = GetParam();
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    if (row.acl != nullptr && !folderHolds(folder.path(), Acls))
        GTEST_SKIP() << "the file system of " << folder.path().toStdString() << " cannot hold ACLs";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString path = pictureFile(folder.path());
    const QByteArray bytes = QFile::encodeName(path);
    ASSERT_EQ(::chown(bytes.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(bytes.constData(), row.mode), 0);
    if (row.acl != nullptr) {
        ASSERT_TRUE(setAcl(bytes, row.acl)) << std::strerror(errno);
    }

    const ToolRun run = runToolAsNobody(folder.path(), QStringLiteral("resave"), path);
    if (!run.started)
        GTEST_SKIP() << "cannot run as nobody through setpriv";
    ASSERT_EQ(run.exitStatus, 0) << run.standardError.toStdString();

    const FileAttributes saved = attributesOf(path);
    EXPECT_EQ(saved.owner, 65534u);
    EXPECT_EQ(saved.group, 65534u);
    EXPECT_EQ(saved.mode, row.savedMode) << std::oct << saved.mode;
    EXPECT_EQ(saved.acl, row.savedAcl);
}

INSTANTIATE_TEST_SUITE_P(
    Rights, SaveByAnotherGroup,
    ::testing::Values(
        ForeignGroupRow{"GroupMayRunWhatOthersMayOnlyWrite", 02676, nullptr, 0666, "user::rw-,group::rw-,other::rw-"},
        ForeignGroupRow{"WriterNamedInTheAcl", 0660, "u::rw-,u:65534:rw-,g::rw-,m::rw-,o::---", 0660,
                        "user::rw-,user:nobody:rw-,group::---,mask::rw-,other::---"},
        ForeignGroupRow{"NamedGroupKeepsItsEntry", 0660, "u::rw-,u:65534:rw-,g::rw-,g:0:rw-,m::rw-,o::r--", 0664,
                        "user::rw-,user:nobody:rw-,group::r--,group:root:rw-,mask::rw-,other::r--"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
