// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QDir>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Drives the real program into saves that must fail, one table row for each bad moment. A row sets
// up a folder with a picture, starts the program on it, and waits for the dialog before running
// its own step against the file, the folder or the disk. OK is pressed only after that step, and
// the report is dismissed. The reported line, the bytes at the picture's path and the names left
// in the folder are then checked against the row.
QByteArray picturePng()
{
    return encodedAs(distinctPicture(61, 47), "png");
}

// Noise does not compress: the swirl's PNG is as large as the original's, so the two
// do not fit side by side on the small disk.
QByteArray noisePng()
{
    // At 24 random bits a pixel, 480 x 420 x 3 is 604800 bytes. One such file fits on a disk of
    // 1048576 bytes, but two need 1209600. A change of size here must keep both true, or the
    // DiskFull row no longer runs out of room.
    QImage picture(480, 420, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run.
    quint32 state = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits, which is the modulus this generator relies on.
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after a few steps and would compress, so
            // the upper 24 become the colour.
            picture.setPixel(x, y, state >> 8);
        }
    return encodedAs(picture, "png");
}

// What another program writes while the dialog is open.
QByteArray otherProgramsPicture()
{
    // The size differs from the 61 x 47 of picturePng, so the two files cannot be mistaken for
    // each other when their bytes are compared.
    return encodedAs(distinctPicture(30, 20), "png");
}

void replaceWithOtherPicture(const PictureFolder &folder)
{
    // Written in the same folder, so that the rename stays within one file system; the rename also
    // takes this name away, leaving nothing for the leftovers check to find.
    const QString written = folder.folder() + QStringLiteral("/.other-program-wrote-this");
    writeBytes(written, otherProgramsPicture());
    // The rename puts a different file under the picture's name in one step, unlike the
    // FileRewrittenByAnother row, which writes to the picture's path directly.
    if (::rename(QFile::encodeName(written).constData(), folder.pathBytes().constData()) != 0)
        throw std::runtime_error("cannot replace the picture");
}

// What must be at the picture's path once the failed save is over: the original bytes, the other
// program's bytes, or nothing.
enum class Afterwards { AsItWas, OtherProgramsFile, NoFile };

struct SaveMomentRow
{
    const char *name;
    // Nobody also decides how the program is started: those rows run it as the unprivileged user.
    PictureFolder::Owner owner;
    // A tmpfs of its own for the folder, mounted by root; empty for the ordinary disk.
    const char *tmpfsOptions;
    // Called when the row runs; the result becomes the original that AsItWas compares with.
    QByteArray (*contents)();
    // The bad moment, while the dialog is open and before OK.
    void (*whileDialogOpen)(const PictureFolder &folder);
    // Words expected in the report; the test adds the statement that the picture was not changed,
    // so rows leave it out.
    QStringList reason;
    Afterwards afterwards;
};

void PrintTo(const SaveMomentRow &row, std::ostream *out)
{
    *out << row.name;
}

const QStringList ChangedByAnother{
    QStringLiteral("the file was changed, moved or deleted by another program while the dialog was open")};

class SaveMoments : public OnDisplay<::testing::TestWithParam<SaveMomentRow>>
{ };

// The save cannot be done: the program says why, and the file is as it was (or as
// the other program left it), with nothing of the attempt left beside it.
TEST_P(SaveMoments, RefusesToSaveAndLeavesTheFileAlone)
{
    const SaveMomentRow &row = GetParam();
    // Holds for the whole table, including rows that need neither a mount nor another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount small disks and to drop to the user nobody";
    // One limit shared by all the waits of a row, not 30 seconds for each.
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder("picture.png", row.contents(), row.owner, QLatin1String(row.tmpfsOptions));
    // A null mount passes on to the next check; only a mount that was asked for and failed skips
    // the row.
    if (folder.mount() != nullptr && !folder.mount()->mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << row.tmpfsOptions << "): the small disk is out of reach";
    ASSERT_TRUE(folder.ready()) << "cannot prepare the picture's folder";

    // Generic because the two filter classes offer the same steps without sharing a type here. The
    // dialog has to be open before the row's step runs, otherwise the program could meet the
    // change while opening the picture instead of while saving it.
    const auto saveAtTheBadMoment = [&](auto &filter) {
        filter.waitForDialog(deadline);
        row.whileDialogOpen(folder);
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        return dismissReport(filter, deadline);
    };
    // Run at once, so that the filter is destroyed before the checks below look at the folder.
    const FilterExit exit = [&] {
        // Permission bits do not stop root, so a row about read-only files or folders would save
        // without trouble if the program ran as the caller.
        if (row.owner == PictureFolder::Owner::Nobody) {
            SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Nobody, folder.folder());
            return saveAtTheBadMoment(filter);
        }
        RunningFilter filter({folder.path()}, folder.folder());
        return saveAtTheBadMoment(filter);
    }();

    EXPECT_TRUE(reportedFailure(exit, QStringLiteral("vorlix: cannot save '%1': ").arg(folder.path()),
                                row.reason + QStringList{QStringLiteral("; the picture was not changed")}));
    switch (row.afterwards) {
    case Afterwards::AsItWas:
        EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
        break;
    case Afterwards::OtherProgramsFile:
        EXPECT_TRUE(keptAsItWas(folder.bytes(), otherProgramsPicture())) << "the other program's file was overwritten";
        break;
    case Afterwards::NoFile:
        EXPECT_FALSE(folder.exists()) << "a file was made where none was any longer";
        break;
    }
    // The FolderRemoved row takes the folder itself away, which leaves nothing to list.
    if (QDir(folder.folder()).exists()) {
        EXPECT_EQ(folder.leftovers().join(QLatin1Char(' ')).toStdString(), "") << "left beside the picture";
    }
}

// Most rows do their damage in the lambda. DiskFull has an empty one, since its disk is too small
// for a second copy from the start, while the 4m disk of DiskMadeReadOnly has room to spare and
// fails only for being read-only.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveMoments,
    ::testing::Values(SaveMomentRow{"FileMadeReadOnly",
                                    PictureFolder::Owner::Nobody,
                                    "",
                                    picturePng,
                                    [](const PictureFolder &folder) { ::chmod(folder.pathBytes().constData(), 0444); },
                                    {QStringLiteral("the file is read-only")},
                                    Afterwards::AsItWas},
                      SaveMomentRow{"FolderMadeReadOnly",
                                    PictureFolder::Owner::Nobody,
                                    "",
                                    picturePng,
                                    [](const PictureFolder &folder) {
                                        ::chmod(QFile::encodeName(folder.folder()).constData(), 0555);
                                    },
                                    {QStringLiteral("the folder is read-only")},
                                    Afterwards::AsItWas},
                      SaveMomentRow{"DiskMadeReadOnly",
                                    PictureFolder::Owner::Caller,
                                    "size=4m",
                                    picturePng,
                                    [](const PictureFolder &folder) {
                                        // Throwing fails the row here; going on would test a save
                                        // to a writable disk.
                                        if (!folder.mount()->remountReadOnly())
                                            throw std::runtime_error("cannot remount the disk read-only");
                                    },
                                    {QStringLiteral("the disk is read-only")},
                                    Afterwards::AsItWas},
                      SaveMomentRow{"DiskFull",
                                    PictureFolder::Owner::Caller,
                                    "size=1m",
                                    noisePng,
                                    [](const PictureFolder &) {},
                                    {QStringLiteral("the disk is full")},
                                    Afterwards::AsItWas},
                      SaveMomentRow{"FolderRemoved",
                                    PictureFolder::Owner::Caller,
                                    "",
                                    picturePng,
                                    [](const PictureFolder &folder) { QDir(folder.folder()).removeRecursively(); },
                                    {QStringLiteral("the folder no longer exists")},
                                    Afterwards::NoFile},
                      SaveMomentRow{"FileReplacedByAnother", PictureFolder::Owner::Caller, "", picturePng,
                                    replaceWithOtherPicture, ChangedByAnother, Afterwards::OtherProgramsFile},
                      SaveMomentRow{
                          "FileRewrittenByAnother", PictureFolder::Owner::Caller, "", picturePng,
                          [](const PictureFolder &folder) { writeBytes(folder.path(), otherProgramsPicture()); },
                          ChangedByAnother, Afterwards::OtherProgramsFile},
                      SaveMomentRow{"FileDeletedByAnother", PictureFolder::Owner::Caller, "", picturePng,
                                    [](const PictureFolder &folder) { QFile::remove(folder.path()); }, ChangedByAnother,
                                    Afterwards::NoFile}),
    [](const ::testing::TestParamInfo<SaveMomentRow> &info) { return std::string(info.param.name); });

} // namespace
