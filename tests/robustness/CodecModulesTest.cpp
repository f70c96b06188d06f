// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "ProgramCopy.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QFile>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// What a row does to the copied program's PNG module before the program opens a PNG.
enum class ModuleChange {
    Removed,
    TextInItsPlace,
    ModuleOfAnotherFormat,
    TooLargeForTheAddressSpace,
};

struct ModuleRow
{
    const char *name;
    ModuleChange change;
    // The words after "vorlix: cannot read '...': "; %1 is the module's file.
    QStringList words;
};

void PrintTo(const ModuleRow &row, std::ostream *out)
{
    *out << row.name;
}

bool changed(const ProgramCopy &copy, ModuleChange change)
{
    const QString png = copy.module(QStringLiteral("png"));
    QFile::remove(png);
    switch (change) {
    case ModuleChange::Removed:
        return true;
    case ModuleChange::TextInItsPlace: {
        QFile text(png);
        return text.open(QIODevice::WriteOnly) && text.write("not a library\n") > 0;
    }
    case ModuleChange::ModuleOfAnotherFormat:
        return QFile::copy(copy.module(QStringLiteral("gif")), png);
    case ModuleChange::TooLargeForTheAddressSpace:
        return QFile::copy(QStringLiteral(ROOMY_MODULE), png);
    }
    return false;
}

class UnavailableCodecModule : public OnDisplay<::testing::TestWithParam<ModuleRow>>
{ };

// A codec's module that is not there, or not sound, or does not fit in memory is the
// reason the picture cannot be opened: said as such, with the file left as it was.
TEST_P(UnavailableCodecModule, IsTheReasonAndThePictureIsLeftAlone)
{
    const ModuleRow &row = GetParam();
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder("picture.png", encodedAs(distinctPicture(61, 47), "png"));
    ASSERT_TRUE(folder.ready());
    const ProgramCopy copy(folder.folder() + QStringLiteral("/../copy"));
    ASSERT_TRUE(copy.ready());
    ASSERT_TRUE(changed(copy, row.change));

    FilterStart start;
    if (row.change == ModuleChange::TooLargeForTheAddressSpace) {
        if (UnderAddressSanitizer)
            GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
        // Ample for the dialog and a small picture, less than the module's data alone.
        start = {.addressSpace = 1024 * MiB, .stack = 1 * MiB, .environment = {"MALLOC_ARENA_MAX=1"}};
    }
    SpawnedFilter filter(copy.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(), start);
    const FilterExit exit = dismissReport(filter, deadline);

    QStringList words;
    for (const QString &word : row.words)
        words << word.arg(copy.module(QStringLiteral("png")));
    EXPECT_TRUE(reportedFailure(exit, QStringLiteral("vorlix: cannot read '%1': ").arg(folder.path()), words));
    EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnavailableCodecModule,
    ::testing::Values(
        ModuleRow{"ModuleMissing",
                  ModuleChange::Removed,
                  {QStringLiteral("Vorlix's PNG codec is not installed (%1 is missing)")}},
        ModuleRow{"ModuleNotALibrary",
                  ModuleChange::TextInItsPlace,
                  {QStringLiteral("Vorlix's PNG codec cannot be loaded (%1: "), QStringLiteral("file too short")}},
        ModuleRow{"ModuleOfAnotherFormat",
                  ModuleChange::ModuleOfAnotherFormat,
                  {QStringLiteral("Vorlix's PNG codec cannot be loaded (%1: it holds the codec of another format)")}},
        ModuleRow{"ModuleTooLargeForTheAddressSpace",
                  ModuleChange::TooLargeForTheAddressSpace,
                  {QStringLiteral("there is not enough memory to open it")}}),
    [](const ::testing::TestParamInfo<ModuleRow> &info) { return std::string(info.param.name); });

} // namespace
