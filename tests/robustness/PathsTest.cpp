// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QDir>

#include <chrono>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs the program on paths that are awkward to open, such as missing files, links, devices,
// closed folders and odd names, and checks both its answer and the picture on the disk afterwards.
// A table row names the picture, prepares whatever else must exist and gives the arguments, and
// one parameterised test starts the program with them. The row's refusal words pick the branch: OK
// and a swirled file, or a dismissed report and an untouched one. A separate test covers saving
// through a symbolic link. The folder must be prepared before the program starts, and its files
// are judged after the program has ended.
constexpr QSize PictureSize(61, 47);
constexpr int EndValue = 100; // the twist the End key chooses

// The expected swirl is computed from a distinct picture of the same PictureSize, so picture and
// expectation must keep sharing that constant. PNG is lossless, so the encoding itself changes no
// pixel.
QByteArray picturePng()
{
    return encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png");
}

// The folder exists only once the test runs, so a row holds a function to call on it rather than
// finished arguments. It is a plain function pointer: a lambda in the table cannot capture
// anything.
struct PathRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores.
    const char *name;
    // The picture's own file name, bytes as on the disk.
    QByteArray fileName;
    // Nobody also makes the test start the program as that user, and skip the row unless it runs
    // as root itself.
    PictureFolder::Owner owner;
    // Prepares the folder if the row needs more than the picture, and gives the
    // program's arguments.
    QList<QByteArray> (*arguments)(const PictureFolder &folder);
    // Empty when OK is to succeed; else the words the reading failure must give.
    QStringList refusal;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, it
// would dump the struct's raw bytes.
void PrintTo(const PathRow &row, std::ostream *out)
{
    *out << row.name;
}

// Passes the name as bytes, so that one which is not valid UTF-8 reaches the program unaltered: in
// "caf\xE9.png" the byte E9 would have to be followed by continuation bytes, not by a dot.
QList<QByteArray> picturePath(const PictureFolder &folder)
{
    return {folder.pathBytes()};
}

// The name is appended as it stands, without conversion. An empty name gives the folder with its
// closing slash, which the row with the overlong name builds on.
QByteArray inFolderBytes(const PictureFolder &folder, const char *name)
{
    return QFile::encodeName(folder.folder()) + '/' + name;
}

QList<QByteArray> inFolder(const PictureFolder &folder, const char *name)
{
    return {inFolderBytes(folder, name)};
}

// The target is stored as given and never looked up, so a link may dangle or be part of a loop; a
// relative one is resolved from the link's own folder. Failures here and in the helpers below are
// thrown, because GoogleTest's ASSERT macros work only in functions that return void.
QByteArray linkTo(const PictureFolder &folder, const char *linkName, const char *target)
{
    const QByteArray link = inFolderBytes(folder, linkName);
    if (::symlink(target, link.constData()) != 0)
        throw std::runtime_error("cannot make the link " + link.toStdString());
    return link;
}

const QByteArray Picture = "picture.png";
const QStringList NoSuchFile{QStringLiteral("there is no such file")};

// Nothing opens the writing end, so a program that simply opened this for reading would block
// there instead of giving its reason.
QList<QByteArray> fifo(const PictureFolder &folder)
{
    const QByteArray path = inFolderBytes(folder, "pipe.png");
    if (::mkfifo(path.constData(), 0644) != 0)
        throw std::runtime_error("cannot make the FIFO");
    return {path};
}

QList<QByteArray> socketFile(const PictureFolder &folder)
{
    const QByteArray path = inFolderBytes(folder, "socket.png");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; as the address starts zeroed, the path
    // stays null-terminated.
    std::memcpy(address.sun_path, path.constData(), std::min(sizeof address.sun_path - 1, size_t(path.size())));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // It is bind that creates the file, so no listen is needed, and the file stays on the disk
    // after the descriptor is closed.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound)
        throw std::runtime_error("cannot make the socket");
    return {path};
}

// Holes but for its first bytes, the signature of a PNG: read whole, it would take
// 6 GiB of memory.
QList<QByteArray> sparseSixGigabytes(const PictureFolder &folder)
{
    const QByteArray path = inFolderBytes(folder, "huge.png");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The file is extended without writing data: 6 << 30 is 6442450944, the very number the row's
    // refusal expects. The shift is done in qint64, as the result does not fit in an int.
    const bool made = fd >= 0 && ::write(fd, "\x89PNG\r\n\x1a\n", 8) == 8 && ::ftruncate(fd, qint64(6) << 30) == 0;
    ::close(fd);
    if (!made)
        throw std::runtime_error("cannot make the sparse file");
    return {path};
}

// The picture's folder inside one that nobody may enter.
QList<QByteArray> behindClosedFolder(const PictureFolder &folder)
{
    const QByteArray closed = inFolderBytes(folder, "closed");
    // With mode 0700 and root as the owner, the user nobody cannot pass through, while the test,
    // itself root in this row, can still create the file inside.
    if (::mkdir(closed.constData(), 0700) != 0 || ::chown(closed.constData(), 0, 0) != 0)
        throw std::runtime_error("cannot make the closed folder");
    const QByteArray path = closed + "/picture.png";
    // The file's own mode would let others read it under a usual umask, so the refusal comes from
    // the folder above it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::close(fd);
    return {path};
}

class Paths : public OnDisplay<::testing::TestWithParam<PathRow>>
{ };

// Whatever the path, the program opens the very file it names or says why not, and
// the picture is either swirled whole or left exactly as it was.
TEST_P(Paths, OpensTheNamedFileOrSaysWhyNot)
{
    const PathRow &row = GetParam();
    // Only root may start a process as another user, and root itself would pass the permission
    // checks that these rows are about.
    if (row.owner == PictureFolder::Owner::Nobody && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to drop to the user nobody";
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder(row.fileName, picturePng(), row.owner);
    ASSERT_TRUE(folder.ready()) << "cannot prepare the picture's folder";
    // Called before the program starts, as this also creates the links, pipes and files that the
    // arguments name.
    const QList<QByteArray> arguments = row.arguments(folder);
    SpawnedFilter filter(folder.program(), arguments,
                         row.owner == PictureFolder::Owner::Nobody ? SpawnedFilter::User::Nobody
                                                                   : SpawnedFilter::User::Caller,
                         folder.folder());

    if (row.refusal.isEmpty()) {
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        // The file is read only after the exit, when the save is over; earlier it could still be
        // the old picture.
        const FilterExit exit = filter.waitForExit(deadline);
        EXPECT_TRUE(
            replacedBySwirl(folder.bytes(), swirlOfDistinctPicture(PictureSize, EndValue), folder.originalBytes()));
        EXPECT_TRUE(exit.exitedNormally) << "the program crashed";
        EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
        EXPECT_EQ(exit.standardError.toStdString(), "") << "standard error holds nothing on success";
    } else {
        // No OK is pressed here: the failure comes while reading, before there is a dialog to
        // accept.
        const FilterExit exit = dismissReport(filter, deadline);
        // The expected start ends at the opening quote, because the path differs from row to row;
        // a row that cares how the name is shown puts its end into the refusal words.
        EXPECT_TRUE(reportedFailure(exit, QStringLiteral("vorlix: cannot read '"), row.refusal));
        // Checked even where the arguments name something else: the picture beside it must not
        // change either.
        EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Paths,
    ::testing::Values(
        PathRow{"NoSuchFile", Picture, PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return inFolder(folder, "missing.png"); }, NoSuchFile},
        PathRow{"Folder",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return QList<QByteArray>{QFile::encodeName(folder.folder())}; },
                {QStringLiteral("it is a folder")}},
        // Quotes that reach the program are part of the name; it does not strip them.
        PathRow{"PathInQuotes", Picture, PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return QList<QByteArray>{'"' + folder.pathBytes() + '"'}; },
                NoSuchFile},
        PathRow{"QuotesInTheName", "it's a \"best\" picture.png", PictureFolder::Owner::Caller, picturePath, {}},
        PathRow{"SpacesAsOneArgument", "my holiday  picture.png", PictureFolder::Owner::Caller, picturePath, {}},
        // As an unquoted path reaches a program from a shell: the words, spaces dropped.
        PathRow{"SpacesAsSeveralArguments",
                "my holiday picture.png",
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return folder.pathBytes().split(' '); },
                {}},
        PathRow{"NameNotValidUtf8",
                "caf\xE9.png",
                PictureFolder::Owner::Caller,
                picturePath,
                {QStringLiteral("not valid UTF-8")}},
        PathRow{"DanglingSymlink", Picture, PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) {
                    // Nothing creates missing.png, so the link itself exists but leads nowhere,
                    // and the reason is the same as for a missing file.
                    return QList<QByteArray>{linkTo(folder, "dangling.png", "missing.png")};
                },
                NoSuchFile},
        PathRow{"Fifo", Picture, PictureFolder::Owner::Caller, fifo, {QStringLiteral("it is a named pipe (FIFO)")}},
        PathRow{"LinkToDevZero",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return QList<QByteArray>{linkTo(folder, "zero.png", "/dev/zero")}; },
                {QStringLiteral("it is a device, not a picture file")}},
        PathRow{
            "LinkToDevUrandom",
            Picture,
            PictureFolder::Owner::Caller,
            [](const PictureFolder &folder) { return QList<QByteArray>{linkTo(folder, "random.png", "/dev/urandom")}; },
            {QStringLiteral("it is a device, not a picture file")}},
        PathRow{"Socket", Picture, PictureFolder::Owner::Caller, socketFile, {QStringLiteral("it is a socket")}},
        PathRow{"SparseSixGigabytesWithPngSignature",
                Picture,
                PictureFolder::Owner::Caller,
                sparseSixGigabytes,
                {QStringLiteral("the file is too large (6442450944 bytes")}},
        PathRow{"SymlinkLoop",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) {
                    // Each link names the other, so following either one never reaches a file. The
                    // first can be made while its target does not exist yet.
                    linkTo(folder, "loop-b.png", "loop-a.png");
                    return QList<QByteArray>{linkTo(folder, "loop-a.png", "loop-b.png")};
                },
                {QStringLiteral("too many levels of symbolic links")}},
        PathRow{"NameTooLong",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) {
                    // 300 bytes in a single name, where common Linux file systems allow 255.
                    return QList<QByteArray>{inFolderBytes(folder, "") + QByteArray(300, 'a')};
                },
                {QStringLiteral("the name is too long")}},
        PathRow{"PartOfThePathIsAFile",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return QList<QByteArray>{folder.pathBytes() + "/picture.png"}; },
                {QStringLiteral("a part of the path is not a folder")}},
        // The reason stays one line: the newline and the escape character are shown escaped.
        PathRow{"ControlCharactersInAMissingName",
                Picture,
                PictureFolder::Owner::Caller,
                [](const PictureFolder &folder) { return inFolder(folder, "two\nlines\x1b[31m.png"); },
                {QStringLiteral("two\\nlines\\x1b[31m.png': there is no such file")}},
        PathRow{"FolderThatMayNotBeEntered",
                Picture,
                PictureFolder::Owner::Nobody,
                behindClosedFolder,
                {QStringLiteral("permission denied")}},
        // Root reads every file: the unreadable one is met as nobody.
        PathRow{"FileNotReadable",
                Picture,
                PictureFolder::Owner::Nobody,
                [](const PictureFolder &folder) {
                    ::chmod(folder.pathBytes().constData(), 0);
                    // The mode is already 0 when the program starts. The test can still read the
                    // picture back for its comparison, because it runs as root.
                    return picturePath(folder);
                },
                {QStringLiteral("permission denied")}}),
    [](const ::testing::TestParamInfo<PathRow> &info) { return std::string(info.param.name); });

// A link is written through: the picture it names is swirled and the link stays a link
// to it, not replaced by a file of its own.
class PathThroughSymlink : public OnDisplay<::testing::Test>
{ };

TEST_F(PathThroughSymlink, KeepsTheLinkAndSwirlsItsTarget)
{
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder(Picture, picturePng());
    // The target is the bare file name, which resolves inside the folder that holds both the link
    // and the picture.
    const QByteArray link = linkTo(folder, "link.png", Picture);
    SpawnedFilter filter(folder.program(), {link}, SpawnedFilter::User::Caller, folder.folder());
    pressOkAfter(filter, {QStringLiteral("End")}, deadline);
    const FilterExit exit = filter.waitForExit(deadline);
    EXPECT_TRUE(exit.exitedNormally && exit.status == 0) << exit.standardError.toStdString();

    struct stat status{};
    // lstat looks at the link itself; stat would follow it and describe the picture, so the check
    // for a link could never succeed.
    ASSERT_EQ(::lstat(link.constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
    // symLinkTarget gives an absolute path even for a relative link, so it can be compared with
    // the picture's full path.
    EXPECT_EQ(QFile::symLinkTarget(QFile::decodeName(link)), folder.path());
    // Reads the picture by its own path, not through the link, which shows that the target itself
    // was written.
    EXPECT_TRUE(replacedBySwirl(folder.bytes(), swirlOfDistinctPicture(PictureSize, EndValue), folder.originalBytes()));
}

} // namespace
