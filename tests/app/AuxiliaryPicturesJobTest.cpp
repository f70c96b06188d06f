// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PixelCompare.h"
#include "ScrollBar.h"
#include "UltraHdrFiles.h"

#include <QPushButton>
#include <QTest>

namespace {

// The dialog's own job, not only the codec, must carry a photo's gain map: the pictures
// go from the file through the dialog's boxes to the save, and a gain map left behind on
// the way would come back unswirled or not at all.
TEST(OkJobAuxiliaryPictures, GainMapComesBackSwirledWithThePhoto)
{
    const QImage gainMapPixels = distinctPicture(48, 36);
    JpegRecipe gainMapRecipe;
    gainMapRecipe.quality = 95;
    gainMapRecipe.lumaHorizontal = gainMapRecipe.lumaVertical = 1;
    UltraHdrRecipe recipe;
    recipe.appended.push_back({"GainMap", UndefinedPictureType, gainMapPixels, gainMapRecipe, true});
    const QByteArray original = ultraHdrFile(distinctPicture(96, 72), recipe);
    OpenDialog dialog(original, QStringLiteral("photo.jpg"));
    dialog.scrollBar()->setValue(160);

    EXPECT_EQ(OpenDialog::exitStatusAfter([&] { QTest::mouseClick(dialog.okButton(), Qt::LeftButton); }), 0);

    const QByteArray saved = dialog.fileBytes();
    const ReadIndex index = readMultiPictureIndex(saved);
    ASSERT_EQ(index.entries.size(), 2u);
    const QByteArray gainMap = saved.mid(index.base + index.entries[1].offset, index.entries[1].size);
    const QImage before = storedJpegPixels(appendedJpeg(recipe.appended[0]));
    EXPECT_TRUE(withinLoss(storedJpegPixels(gainMap), literalSwirl(before, 60), 30));
}

} // namespace
