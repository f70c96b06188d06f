// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureBytes.h"
#include "PictureFile.h"
#include "PixelCompare.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lies beside the picture before a save, under one name.
struct BesideRow
{
    const char *name;
    const char *fileName;
    // Makes it in the folder; returns a descriptor to keep open through the save, or -1.
    std::function<int(const QString &path)> make;
    bool removed;
};

void PrintTo(const BesideRow &row, std::ostream *out)
{
    *out << row.name;
}

int fileWith(const QString &path, const QByteArray &contents)
{
    writeBytes(path, contents);
    return -1;
}

// Its time set back, as a file a save made long ago has it.
int madeLongAgo(const QString &path, const QByteArray &contents)
{
    writeBytes(path, contents);
    const std::time_t longAgo = std::time(nullptr) - 3600;
    const struct timespec times[2] = {{longAgo, 0}, {longAgo, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    return -1;
}

// Open and locked, as a running save holds its file.
int lockedFile(const QString &path)
{
    writeBytes(path, "part of a picture");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ::flock(fd, LOCK_EX);
    return fd;
}

const BesideRow Beside[] = {
    {"LeftByAKilledSave", ".vorlix-k1lled0000", [](const QString &path) { return fileWith(path, "half a picture"); },
     true},
    {"EmptyFromAnHourAgo", ".vorlix-emptyold00", [](const QString &path) { return madeLongAgo(path, {}); }, true},
    {"HeldByARunningSave", ".vorlix-running000", lockedFile, false},
    // Between a running save's creating its file and locking it.
    {"JustMadeAndStillEmpty", ".vorlix-justmade00", [](const QString &path) { return fileWith(path, {}); }, false},
    {"AnotherProgramsHiddenFile", ".hidden-notes", [](const QString &path) { return madeLongAgo(path, "notes"); },
     false},
    {"AFolderOfThatName", ".vorlix-folder0000",
     [](const QString &path) {
         QDir().mkdir(path);
         return -1;
     },
     false},
    {"ALinkOfThatName", ".vorlix-link000000",
     [](const QString &path) {
         QFile::link(QStringLiteral("/etc/hostname"), path);
         return -1;
     },
     false},
};

class SaveBeside : public ::testing::TestWithParam<BesideRow>
{
protected:
    QTemporaryDir folder;
};

// A save removes what killed saves left in the folder and nothing else: not a file a
// running save holds, nor one it may be about to, nor anything not made as a save's.
TEST_P(SaveBeside, RemovesOnlyWhatKilledSavesLeft)
{
    const BesideRow &row = GetParam();
    const QString picturePath = folder.filePath(QStringLiteral("picture.bmp"));
    writeBytes(picturePath, encodedAs(distinctPicture(20, 10), "bmp"));
    const QString besidePath = folder.filePath(QLatin1String(row.fileName));
    const int held = row.make(besidePath);

    SavePicture(LoadPicture(picturePath), picturePath);
    if (held >= 0)
        ::close(held);

    struct stat status{};
    const bool stillThere = ::lstat(QFile::encodeName(besidePath).constData(), &status) == 0;
    EXPECT_EQ(!stillThere, row.removed) << row.fileName << (stillThere ? " was left" : " was removed");
    const QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(names.size(), row.removed ? 1 : 2) << names.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, SaveBeside, ::testing::ValuesIn(Beside),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
