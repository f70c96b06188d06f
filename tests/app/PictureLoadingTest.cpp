// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLoading.h"
#include "PixelCompare.h"
#include "RefusedThreads.h"
#include "RuntimeError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Loading
{
    const char *name;
    int threadsAllowed;
};

class PictureLoadingRows : public ::testing::TestWithParam<Loading>
{ };

// Read ahead on a worker, or where the system will not start one, in take() itself:
// the same picture either way, and the same failure.
TEST_P(PictureLoadingRows, GivesThePictureOrItsFailure)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    const QImage picture = distinctPicture(23, 17);
    ASSERT_TRUE(picture.save(path, "PNG"));

    PictureLoading loading(path, startingOnly(GetParam().threadsAllowed));
    EXPECT_TRUE(samePixels(loading.take().image, picture));

    PictureLoading missing(folder.filePath(QStringLiteral("missing.png")), startingOnly(GetParam().threadsAllowed));
    EXPECT_THROW(missing.take(), RuntimeError);
}

INSTANTIATE_TEST_SUITE_P(Threads, PictureLoadingRows,
                         ::testing::Values(Loading{"OnAWorker", 1}, Loading{"NoThreadStarted", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
