// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogLayout.h"
#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "ScratchPicture.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct PathRow
{
    const char *name;
    const char *fileName;
    // How the caller hands over the path: whole, cut at its spaces as an unquoted path
    // reaches a program from a shell, or as the bare name in the picture's folder.
    enum class Given { Whole, CutAtSpaces, NameInItsFolder } given;
};

void PrintTo(const PathRow &row, std::ostream *out)
{
    *out << row.name;
}

class PictureArgument : public OnDisplay<::testing::TestWithParam<PathRow>>
{ };

// The picture is swirled, so the program must have opened that very file.
TEST_P(PictureArgument, OpensAndSwirlsTheNamedFile)
{
    const QDeadlineTimer deadline(30s);
    const PathRow &row = GetParam();
    const ScratchPicture picture(61, 47, QString::fromUtf8(row.fileName));
    const QStringList arguments = row.given == PathRow::Given::CutAtSpaces ? picture.path().split(QLatin1Char(' '))
        : row.given == PathRow::Given::Whole                               ? QStringList{picture.path()}
                                             : QStringList{QString::fromUtf8(row.fileName)};
    RunningFilter filter(arguments, picture.folder());
    const XWindow dialog = filter.waitForDialog(deadline);

    dialog.pressKeys({QStringLiteral("End")}, deadline);
    dialog.click(DialogLayout::OkButton.center(), deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_TRUE(samePixels(picture.decoded(), literalSwirl(picture.original(), 100)));
}

INSTANTIATE_TEST_SUITE_P(Arguments, PictureArgument,
                         ::testing::Values(PathRow{"OneArgument", "my holiday picture.png", PathRow::Given::Whole},
                                           PathRow{"OneArgumentPerWord", "my holiday picture.png",
                                                   PathRow::Given::CutAtSpaces},
                                           // A picture really named so is a picture like any other.
                                           PathRow{"FileNamedHelp", "--help", PathRow::Given::NameInItsFolder}),
                         [](const ::testing::TestParamInfo<PathRow> &info) { return std::string(info.param.name); });

struct UnreadableRow
{
    const char *name;
    // The one argument, made from the folder that holds a readable picture.png.
    QString (*argument)(const ScratchPicture &picture);
};

void PrintTo(const UnreadableRow &row, std::ostream *out)
{
    *out << row.name;
}

class UnreadablePath : public OnDisplay<::testing::TestWithParam<UnreadableRow>>
{ };

// The failure is told twice: on stderr and, with a real display, in a message box
// that holds the program until the user dismisses it.
TEST_P(UnreadablePath, ReportsCannotReadAndEndsWithStatusOne)
{
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    const QString argument = GetParam().argument(picture);
    RunningFilter filter({argument}, picture.folder());

    const XWindow message = filter.waitForWindow(QStringLiteral("^Vorlix$"), deadline);
    message.pressKeys({QStringLiteral("Return")}, deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 1);
    const QString expectedStart = QStringLiteral("vorlix: cannot read '%1': ").arg(argument);
    EXPECT_TRUE(exit.standardError.contains(expectedStart))
        << "stderr: " << exit.standardError.toStdString()
        << "\nexpected a line starting: " << expectedStart.toStdString();
    EXPECT_EQ(picture.bytes(), picture.originalBytes());
}

INSTANTIATE_TEST_SUITE_P(Arguments, UnreadablePath,
                         ::testing::Values(
                             // Quotes that reach the program are part of the name; it does not strip them.
                             UnreadableRow{"QuotedPath",
                                           [](const ScratchPicture &picture) {
                                               return QLatin1Char('"') + picture.path() + QLatin1Char('"');
                                           }},
                             UnreadableRow{"Folder", [](const ScratchPicture &picture) { return picture.folder(); }}),
                         [](const ::testing::TestParamInfo<UnreadableRow> &info) {
                             return std::string(info.param.name);
                         });

// With nothing to open the program has nothing to show: it must not even need a display.
TEST(NoArgument, EndsAtOnceWithStatusZeroWithoutADisplay)
{
    RunningFilter filter({}, {}, RunningFilter::Display::WithoutDisplay);

    const FilterExit exit = filter.waitForExit(QDeadlineTimer(10s));
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.standardError.toStdString(), "");
}

struct WordRow
{
    const char *name;
    const char *word;
    // The locale the program runs in, or none for the test's own.
    const char *locale;
    QString output;
};

void PrintTo(const WordRow &row, std::ostream *out)
{
    *out << row.name;
}

// The program's locale for the life of a test: the program takes its environment.
class Locale
{
public:
    explicit Locale(const char *locale)
        : m_saved(qgetenv("LC_ALL"))
        , m_had(qEnvironmentVariableIsSet("LC_ALL"))
    {
        if (locale)
            qputenv("LC_ALL", locale);
    }
    ~Locale()
    {
        if (m_had)
            qputenv("LC_ALL", m_saved);
        else
            qunsetenv("LC_ALL");
    }

private:
    QByteArray m_saved;
    bool m_had;
};

class CommandWord : public ::testing::TestWithParam<WordRow>
{ };

TEST_P(CommandWord, PrintsOnStandardOutputAndEndsWithoutADisplay)
{
    const WordRow &row = GetParam();
    const Locale locale(row.locale);
    const ScratchPicture elsewhere(4, 4);
    RunningFilter filter({QLatin1String(row.word)}, elsewhere.folder(), RunningFilter::Display::WithoutDisplay);

    const FilterExit exit = filter.waitForExit(QDeadlineTimer(10s));
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_TRUE(exit.standardOutput.startsWith(row.output))
        << "got: " << exit.standardOutput.toStdString() << "\nexpected a start: " << row.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandWord,
    ::testing::Values(WordRow{"Help", "--help", nullptr, QStringLiteral("Usage: vorlix PICTURE\n")},
                      WordRow{"ShortHelp", "-h", nullptr, QStringLiteral("Usage: vorlix PICTURE\n")},
                      WordRow{"Version", "--version", nullptr, QStringLiteral("vorlix " VORLIX_VERSION "\n")},
                      WordRow{"HelpInGerman", "--help", "de_DE.UTF-8", QStringLiteral("Aufruf: vorlix BILD\n")},
                      WordRow{"HelpInFrench", "-h", "fr_FR.UTF-8", QStringLiteral("Utilisation : vorlix IMAGE\n")}),
    [](const ::testing::TestParamInfo<WordRow> &info) { return std::string(info.param.name); });

} // namespace
