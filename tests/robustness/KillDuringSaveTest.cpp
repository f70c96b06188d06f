// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Its job and save take long enough for kills to land all over them.
constexpr QSize PictureSize(1200, 1200);
constexpr int EndValue = 100;
constexpr int Kills = 40;
// The kills reach a little past the measured end, as a run may well be slower than it.
constexpr double KillSpan = 1.5;

class KillDuringSave : public OnDisplay<::testing::Test>
{ };

// A program killed at any moment after OK, the save included, leaves the user's file
// either as it was or as the complete swirl: the new file only ever takes the old
// one's place whole. A killed program cannot remove its temporary file; those left
// are counted, and removed before the next run.
TEST_F(KillDuringSave, LeavesTheOldPictureOrTheWholeNewOne)
{
    const PictureFolder folder("picture.png",
                               encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png"));
    const QImage &expected = swirlOfDistinctPicture(PictureSize, EndValue);

    // One run to the end: how long the job and the save take, and the bytes they write.
    QElapsedTimer sinceOk;
    {
        const QDeadlineTimer deadline(60s);
        RunningFilter filter({folder.path()}, folder.folder());
        pressOkAfter(filter, {QStringLiteral("End")}, deadline);
        sinceOk.start();
        ASSERT_EQ(filter.waitForExit(deadline).status, 0);
    }
    const std::chrono::milliseconds jobAndSave(sinceOk.elapsed());
    const QByteArray swirled = folder.bytes();
    ASSERT_TRUE(replacedBySwirl(swirled, expected, folder.originalBytes()));

    std::mt19937 generator(Kills);
    int keptOld = 0, replacedWhole = 0, temporaryFilesLeft = 0;
    for (int run = 0; run < Kills; ++run) {
        folder.restore();
        // Spread over the job and the save, each kill at a random point of its own slice.
        std::uniform_real_distribution<double> within(run, run + 1);
        const auto delay
            = std::chrono::duration_cast<std::chrono::microseconds>(jobAndSave * KillSpan * within(generator) / Kills);
        {
            const QDeadlineTimer deadline(30s);
            RunningFilter filter({folder.path()}, folder.folder());
            pressOkAfter(filter, {QStringLiteral("End")}, deadline);
            std::this_thread::sleep_for(delay);
        } // killed here, with SIGKILL, if still running

        const QByteArray now = folder.bytes();
        if (now == folder.originalBytes())
            ++keptOld;
        else if (now == swirled || replacedBySwirl(now, expected, folder.originalBytes()))
            ++replacedWhole;
        else
            ADD_FAILURE() << "run " << run << ", killed " << delay.count() << " us after OK: the file is " << now.size()
                          << " bytes, neither the old picture nor the whole swirl";
        for (const QString &left : folder.leftovers()) {
            ++temporaryFilesLeft;
            QFile::remove(folder.folder() + QLatin1Char('/') + left);
        }
    }

    std::cout << "[ robustness ] " << Kills << " kills over " << jobAndSave.count()
              << " ms of job and save: " << keptOld << " left the old picture, " << replacedWhole
              << " the whole swirl, " << temporaryFilesLeft << " temporary files left behind\n";
    RecordProperty("kept_old", keptOld);
    RecordProperty("replaced_whole", replacedWhole);
    RecordProperty("temporary_files_left", temporaryFilesLeft);
    EXPECT_EQ(keptOld + replacedWhole, Kills);
}

} // namespace
