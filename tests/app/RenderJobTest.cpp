// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "LiteralSwirl.h"
#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

// What the dialog looks like each time the job lets events run.
struct JobMoment
{
    bool formEnabled;
    bool scrollBarEnabled;
    bool okEnabled;
    bool cancelEnabled;
    bool progressBoxShown;
    bool progressBoxCoversScrollBar;
    int stripWidth;
    bool sourceReleased; // the walk is over
    bool fileReplaced; // the save is over
};

ino_t inodeOf(const QString &path)
{
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Clicks OK from inside the application's loop and looks at the dialog from a timer
// that runs inside the job's event pumping.
class RenderJob
{
public:
    explicit RenderJob(OpenDialog &dialog)
        : m_dialog(dialog)
        , m_originalInode(inodeOf(dialog.path()))
    {
        QObject::connect(&m_observer, &QTimer::timeout, [this] { look(); });
    }

    // Makes a close request at the first look; the request answers whether it was
    // accepted.
    using CloseRequest = std::function<bool(frmVorlix &)>;
    void closeDuringTheJob(CloseRequest request) { m_closeRequest = std::move(request); }

    int run()
    {
        return OpenDialog::exitStatusAfter([this] {
            m_observer.start(0);
            QTest::mouseClick(m_dialog.okButton(), Qt::LeftButton);
            m_observer.stop();
        });
    }

    const std::vector<JobMoment> &moments() const { return m_moments; }
    bool closeWasRefused() const { return m_closeRefused; }

private:
    void look()
    {
        ScrollBar *bar = m_dialog.scrollBar();
        PictureBox *box = m_dialog.progressBox();
        QWidget *onTopOfBar = m_dialog.form().childAt(bar->geometry().center());
        m_moments.push_back(
            {m_dialog.form().isEnabled(), bar->isEnabled(), m_dialog.okButton()->isEnabled(),
             m_dialog.cancelButton()->isEnabled(), box->isVisible(),
             box->geometry() == bar->geometry() && (onTopOfBar == box || onTopOfBar == m_dialog.progressStrip()),
             m_dialog.progressStrip()->width(), m_dialog.control<PictureBox>("Source")->hDC().width() == 0,
             inodeOf(m_dialog.path()) != m_originalInode});
        if (m_closeRequest && m_moments.size() == 1)
            m_closeRefused = !m_closeRequest(m_dialog.form()) && m_dialog.form().isVisible();
    }

    OpenDialog &m_dialog;
    const ino_t m_originalInode;
    QTimer m_observer;
    std::vector<JobMoment> m_moments;
    CloseRequest m_closeRequest;
    bool m_closeRefused = false;
};

TEST(RenderJobProgress, DialogIsLockedAndTheStripGrowsRingByRingOverTheScrollBar)
{
    OpenDialog dialog(distinctPicture(40, 40));
    RenderJob job(dialog);
    EXPECT_EQ(job.run(), 0);

    const std::vector<JobMoment> &moments = job.moments();
    ASSERT_GT(moments.size(), 100u) << "the job let events run too rarely";
    int distinctWidths = 0;
    for (size_t i = 0; i < moments.size(); ++i) {
        const JobMoment &m = moments[i];
        ASSERT_FALSE(m.formEnabled) << "moment " << i;
        ASSERT_FALSE(m.scrollBarEnabled || m.okEnabled || m.cancelEnabled) << "moment " << i;
        ASSERT_TRUE(m.progressBoxShown) << "moment " << i;
        ASSERT_TRUE(m.progressBoxCoversScrollBar) << "moment " << i;
        if (i > 0) {
            ASSERT_GE(m.stripWidth, moments[i - 1].stripWidth) << "the strip shrank at moment " << i;
            distinctWidths += m.stripWidth != moments[i - 1].stripWidth;
        }
    }
    EXPECT_GT(distinctWidths, 50);
    // The save ends the strip full.
    EXPECT_NEAR(moments.back().stripWidth, dialog.progressBox()->contentsRect().width(), 1);
    EXPECT_TRUE(dialog.progressBox()->isHidden());
}

TEST(RenderJobProgress, TallPictureStartsTheStripAtAThirdOfTheWalksShare)
{
    // 20 x 30: the outermost ring has radius 10 of a half-height of 15; the walk fills
    // the first 80 % of the strip, the save the rest.
    OpenDialog dialog(distinctPicture(20, 30));
    RenderJob job(dialog);
    EXPECT_EQ(job.run(), 0);
    ASSERT_FALSE(job.moments().empty());
    EXPECT_NEAR(job.moments().front().stripWidth, dialog.progressBox()->contentsRect().width() * 0.8 / 3.0, 1.0);
}

// A save that held the dialog's thread would freeze the window: no repaint when
// uncovered, no answer to the window manager. The save of a large picture runs
// while the loop still serves a timer, the dialog still locked, the strip past the walk.
TEST(RenderJobProgress, EventsRunDuringTheSaveWithTheDialogLocked)
{
    OpenDialog dialog(distinctPicture(1600, 1200));
    RenderJob job(dialog);
    EXPECT_EQ(job.run(), 0);
    const int walkShare = int(dialog.progressBox()->contentsRect().width() * 0.8);
    int duringSave = 0;
    for (const JobMoment &m : job.moments()) {
        ASSERT_FALSE(m.formEnabled);
        if (m.sourceReleased && !m.fileReplaced) {
            ++duringSave;
            EXPECT_GE(m.stripWidth, walkShare - 1);
        }
    }
    EXPECT_GE(duringSave, 1) << "no event ran during the save";
    EXPECT_TRUE(job.moments().back().fileReplaced);
    EXPECT_TRUE(samePixels(QImage(dialog.path()), literalSwirl(dialog.picture(), 0)));
}

struct CloseDuringJob
{
    const char *name;
    RenderJob::CloseRequest request;
};

// Failures name the row, not its bytes.
void PrintTo(const CloseDuringJob &row, std::ostream *out)
{
    *out << row.name;
}

class RenderJobClose : public ::testing::TestWithParam<CloseDuringJob>
{ };

TEST_P(RenderJobClose, RequestDuringTheJobIsRefusedAndTheJobSaves)
{
    OpenDialog dialog(distinctPicture(40, 40));
    QTest::keyClick(dialog.scrollBar(), Qt::Key_End);
    RenderJob job(dialog);
    job.closeDuringTheJob(GetParam().request);
    EXPECT_EQ(job.run(), 0);
    EXPECT_TRUE(job.closeWasRefused());
    EXPECT_GT(job.moments().size(), 1u) << "the job stopped after the close request";
    EXPECT_TRUE(samePixels(QImage(dialog.path()), literalSwirl(dialog.picture(), 100)));
}

INSTANTIATE_TEST_SUITE_P(Requests, RenderJobClose,
                         ::testing::Values(CloseDuringJob{"WidgetClose", [](frmVorlix &form) { return form.close(); }},
                                           // The way a window manager's close button arrives: at the native window.
                                           CloseDuringJob{"WindowSystemClose",
                                                          [](frmVorlix &form) {
                                                              QCloseEvent request;
                                                              QCoreApplication::sendEvent(form.windowHandle(),
                                                                                          &request);
                                                              return request.isAccepted();
                                                          }}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
