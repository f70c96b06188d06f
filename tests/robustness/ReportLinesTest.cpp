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

using namespace std::chrono_literals;

namespace {

constexpr QSize PictureSize(61, 47);
// The same text as --help prints.
const QString Usage = QStringLiteral("Usage: vorlix PICTURE\n"
                                     "Shows a small dialog to swirl PICTURE about its centre. OK writes the swirled\n"
                                     "picture over the same file; Cancel leaves the file as it was.\n"
                                     "Reads BMP, PNG, JPEG, GIF, TIFF, WebP, JPEG XL, HEIC and AVIF.\n"
                                     "The whole command text is the path.\n"
                                     "  -h, --help  show this text\n"
                                     "  --version   show the version\n");

// What the run is, and what the user does in it.
enum class Run {
    Ok, // OK in the dialog: the picture is swirled and saved
    Refused, // the file is refused; the user dismisses the report
    NoWindow, // the program ends without any window
    SaveRefused, // the file becomes a folder while the dialog is open, then OK
};

struct ReportRow
{
    const char *name;
    QByteArray contents;
    // The one argument, given the folder with the picture.
    QByteArray (*argument)(const PictureFolder &folder);
    FilterStart start;
    Run run;
    // The start of the one line on standard error and words it holds; empty on success.
    QString lineStart;
    QString reason;
    // What standard output holds.
    QString standardOutput;
};

void PrintTo(const ReportRow &row, std::ostream *out)
{
    *out << row.name;
}

QByteArray picture(const PictureFolder &folder)
{
    return folder.pathBytes();
}

QByteArray missing(const PictureFolder &folder)
{
    return QFile::encodeName(folder.folder()) + "/missing.png";
}

QByteArray standardInput(const PictureFolder &)
{
    return "/dev/stdin";
}

class ReportLines : public OnDisplay<::testing::TestWithParam<ReportRow>>
{ };

// Standard error holds exactly one line for every kind of failure and nothing on
// success, whatever Qt has to say; the usage goes to standard output.
TEST_P(ReportLines, OneLineForAFailureNoneForSuccess)
{
    const ReportRow &row = GetParam();
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder("picture.png", row.contents);
    ASSERT_TRUE(folder.ready());
    const QByteArray argument = row.argument(folder);
    SpawnedFilter filter(folder.program(), {argument}, SpawnedFilter::User::Caller, folder.folder(), row.start);

    FilterExit exit;
    switch (row.run) {
    case Run::Ok:
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        exit = filter.waitForExit(deadline);
        break;
    case Run::Refused:
        exit = dismissReport(filter, deadline);
        break;
    case Run::NoWindow:
        exit = filter.waitForExit(deadline);
        break;
    case Run::SaveRefused: {
        filter.waitForDialog(deadline);
        ASSERT_TRUE(QFile::remove(folder.path()) && QDir().mkdir(folder.path()));
        pressOkAfter(filter, {}, deadline);
        exit = dismissReport(filter, deadline);
        ASSERT_TRUE(QDir().rmdir(folder.path()));
        folder.restore();
        break;
    }
    }

    if (row.lineStart.isEmpty()) {
        EXPECT_TRUE(exit.exitedNormally && exit.status == 0) << exit.status;
        EXPECT_EQ(exit.standardError.toStdString(), "") << "standard error holds nothing on success";
    } else {
        EXPECT_TRUE(reportedFailure(exit, row.lineStart.arg(QFile::decodeName(argument)), {row.reason}));
        EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
    }
    EXPECT_EQ(filter.standardOutput().toStdString(), row.standardOutput.toStdString());
}

const QByteArray Png = encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png");
// Qt warns of a missing XDG_RUNTIME_DIR when left to itself.
const FilterStart WithoutRuntimeFolder{.environment = {"XDG_RUNTIME_DIR="}};

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportLines,
    ::testing::Values(ReportRow{"Success", Png, picture, WithoutRuntimeFolder, Run::Ok, {}, {}, {}},
                      ReportRow{"NoSuchFile", Png, missing, WithoutRuntimeFolder, Run::Refused,
                                QStringLiteral("vorlix: cannot read '%1': "), QStringLiteral("there is no such file"),
                                Usage},
                      ReportRow{"Damaged",
                                Png.left(Png.size() / 2),
                                picture,
                                WithoutRuntimeFolder,
                                Run::Refused,
                                QStringLiteral("vorlix: cannot read '%1': "),
                                QStringLiteral("the file is damaged or cut short"),
                                {}},
                      // Refused before a byte is read: the pipe is never written to, yet nothing waits.
                      ReportRow{"StandardInputFromAPipe",
                                Png,
                                standardInput,
                                {.standardInputFromPipe = true},
                                Run::Refused,
                                QStringLiteral("vorlix: cannot read '%1': "),
                                QStringLiteral("it is a pipe from another program, not a picture file"),
                                {}},
                      ReportRow{"NoDisplay",
                                Png,
                                picture,
                                {.withoutDisplay = true},
                                Run::NoWindow,
                                QStringLiteral("vorlix: cannot open '%1': "),
                                QStringLiteral("there is no display to show the dialog on"),
                                {}},
                      ReportRow{"SaveRefused",
                                Png,
                                picture,
                                WithoutRuntimeFolder,
                                Run::SaveRefused,
                                QStringLiteral("vorlix: cannot save '%1': "),
                                QStringLiteral("the picture was not changed"),
                                {}}),
    [](const ::testing::TestParamInfo<ReportRow> &info) { return std::string(info.param.name); });

} // namespace
