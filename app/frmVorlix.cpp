// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmVorlix.h"

#include "AccessibleControls.h"
#include "BesideEvents.h"
#include "DrawnIcon.h"
#include "EndAfterEvent.h"
#include "MemoryRunOut.h"
#include "PictureBox.h"
#include "PictureFile.h"
#include "PictureMessages.h"
#include "Program.h"
#include "ProgressBox.h"
#include "RuntimeErrorReport.h"
#include "ScrollBar.h"
#include "SpiralPreview.h"
#include "SwirlJob.h"
#include "TextRoom.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <new>

namespace {

// Of the strip: the walk fills the first 80 %, the save the rest, its encoding the
// larger part of it.
constexpr double WalkShare = 0.8;
constexpr double EncodedShare = 95;
constexpr qint64 DisplayFrameMs = 16;

QPushButton *commandButton(QWidget *parent, const QString &caption, const char *name)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // No default button: Enter and Esc mean nothing to this dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

PictureBox *workingSurface(QWidget *parent, const char *name)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setScaleMode(PictureBox::Scale::Pixels);
    box->setAutoRedraw(true);
    box->setAutoSize(true);
    box->hide();
    return box;
}

// The widest text the value read-out shows.
QString widestValueText()
{
    return QStringLiteral("-100");
}

} // namespace

frmVorlix::frmVorlix(OldContents oldPicture)
    : Form(3420, 2970)
    , m_oldPicture(oldPicture)
{
    setObjectName(QStringLiteral("frmVorlix"));
    installAccessibleControls();
    setWindowTitle(tr("Vorlix..."));
    // Set here, not after the first paint where it would start sooner: there the icon's
    // sizes are converted for the window from the event loop, once the picture holds its
    // memory, and a failed allocation inside Qt ends the program instead of reporting.
    setWindowIcon(drawnIcon());
    createControls();
    layOutControls();
}

void frmVorlix::createControls()
{
    VorlixPic = new PictureBox(this);
    VorlixPic->setObjectName(QStringLiteral("VorlixPic"));
    // The spiral is black whatever the theme: where the window background is too dark
    // to show it, the preview alone takes a white back colour.
    const QColor windowBackground = palette().color(QPalette::Base);
    VorlixPic->setBackColor(windowBackground.lightness() < 128 ? QColor(Qt::white) : windowBackground);
    VorlixPic->setScaleMode(PictureBox::Scale::Pixels);
    VorlixPic->setAutoRedraw(true);

    HScroll1 = new ScrollBar(this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(0, 200);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(50);
    HScroll1->setValue(100);
    HScroll1->setReportedZero(HScroll1->maximum() / 2);
    HScroll1->setAccessibleName(tr("Vorlix Value"));

    ProgressB = new ProgressBox(this);
    ProgressB->setObjectName(QStringLiteral("ProgressB"));
    ProgressB->setBackColor(palette().color(QPalette::Base));
    ProgressB->setAccessibleName(tr("Swirl progress"));
    ProgressB->hide();

    Progress = new PictureBox(ProgressB);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setBorder(false);
    Progress->setBackColor(palette().color(QPalette::Highlight));

    Command1[0] = commandButton(this, tr("OK"), "Command1_0");
    Command1[1] = commandButton(this, tr("Cancel"), "Command1_1");

    Label1 = new QLabel(QStringLiteral("0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Label2 = new QLabel(tr("Vorlix Value:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    Dest = workingSurface(this, "Dest");
    Source = workingSurface(this, "Source");

    QWidget *tabOrder[] = {HScroll1, VorlixPic, Command1[0], Command1[1], ProgressB, Progress, Dest, Source};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    HScroll1->setFocus();
    // Neither style draws a focus frame on these two, and after every change the focus
    // lands on the preview: without a ring the next keys would seem dead.
    drawFocusRingFor({HScroll1, VorlixPic});

    for (int index = 0; index < int(Command1.size()); ++index)
        connect(Command1[index], &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
    connect(HScroll1, &ScrollBar::Change, this, &frmVorlix::HScroll1_Change);
    connect(HScroll1, &ScrollBar::Scroll, this, &frmVorlix::HScroll1_Change);
}

void frmVorlix::layOutControls()
{
    // The twip grows with the font, and further where a text would not fit its control.
    TwipScale twips = TwipScale::forFont(font());
    const auto fit = [&twips](QSize room, int widthTwips, int heightTwips) {
        twips = twips.fitting(room.width(), widthTwips).fitting(room.height(), heightTwips);
    };
    fit(textRoom(Command1[0]), 915, 315);
    fit(textRoom(Command1[1]), 915, 315);
    fit(textRoom(Label1, widestValueText()), 495, 255);
    fit(textRoom(Label2, Label2->text()), 1215, 195);
    setTwipScale(twips);
    for (PictureBox *box : {VorlixPic, static_cast<PictureBox *>(ProgressB), Progress, Source, Dest})
        box->setTwipScale(twips);

    placeInTwips(VorlixPic, 60, 60, 2235, 2235);
    placeInTwips(HScroll1, 60, 2340, 2235, 255);
    placeInTwips(ProgressB, 60, 2340, 2235, 255);
    placeInTwips(Progress, 0, 0, 375, 195);
    Progress->move(ProgressB->contentsRect().topLeft());
    placeInTwips(Command1[0], 2460, 60, 915, 315);
    placeInTwips(Command1[1], 2460, 420, 915, 315);
    placeInTwips(Label1, 1800, 2640, 495, 255);
    placeInTwips(Label2, 60, 2700, 1215, 195);
    placeInTwips(Dest, 2400, 840, 615, 375);
    placeInTwips(Source, 2400, 1260, 615, 375);
}

void frmVorlix::Form_Load(const QString &commandLine)
{
    Picture picture = LoadPicture(commandLine);
    PicturePath = commandLine;
    // Several dialogs open at once share one title: the picture's name tells them apart.
    const QString pictureName = tr("Picture: %1").arg(QFileInfo(PicturePath).fileName());
    setToolTip(pictureName);
    setAccessibleDescription(pictureName);
    // Made now: when memory runs out during the job, building the report could fail too.
    m_noMemoryToSwirl = cannotSave(PicturePath, QStringLiteral("there is not enough memory to swirl it"));
    // Read once: Dest takes a copy and Source the decoded pixels themselves, so the two
    // hold independent pixels that cannot differ even if the file changes meanwhile.
    Dest->setPicture(picture.image);
    Source->setPicture(std::move(picture.image));
    m_picture = std::move(picture);
    showTwistValue();
}

double frmVorlix::twistValue() const
{
    const auto value = static_cast<qint16>(HScroll1->value());
    const auto max = static_cast<qint16>(HScroll1->maximum());
    return static_cast<double>(value) - static_cast<double>(max) / 2;
}

void frmVorlix::showTwistValue()
{
    Draw_Vorlix(twistValue());
    const int shown = HScroll1->value() - HScroll1->maximum() / 2;
    Label1->setText(QString::number(shown));
    // What a screen reader says when the focus lands on the preview.
    VorlixPic->setAccessibleName(tr("Swirl preview, twist %1").arg(shown));
    VorlixPic->setAccessibleDescription(
        tr("Four arms curled about the centre: twist %1 of -100 to 100; positive turns the middle clockwise, negative counter-clockwise")
            .arg(shown));
}

void frmVorlix::HScroll1_Change()
{
    showTwistValue();
    VorlixPic->setFocus();
}

void frmVorlix::Draw_Vorlix(const double &Angle)
{
    VorlixPic->Cls();
    drawSpiral(VorlixPic->hDC(), VorlixPic->ScaleWidth(), VorlixPic->ScaleHeight(), Angle);
}

void frmVorlix::Command1_Click(int Index)
{
    int exitStatus = 0;
    if (Index == 0) {
        try {
            Render_Vorlix(twistValue());
        } catch (const RuntimeError &error) {
            ReportRuntimeError(error);
            exitStatus = 1;
        }
    }
    Unload();
    End(exitStatus);
}

void frmVorlix::prepareFirstPaint()
{
    // The native window, with the icon Qt converts for it at every size: Qt does not
    // check those allocations, and writes through a null buffer when they fail.
    winId();
    // The fonts are found and loaded at the first paint, by libraries that crash when
    // memory runs out under them. Painting once now has that done while the picture is
    // not yet being read beside it, taking the memory the paint needs.
    grab();
}

void frmVorlix::lockForRender(bool locked)
{
    setEnabled(!locked);
    if (locked)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    HScroll1->setEnabled(!locked);
    Command1[0]->setEnabled(!locked);
    Command1[1]->setEnabled(!locked);
    ProgressB->setVisible(locked);
}

void frmVorlix::Render_Vorlix(const double &Angle)
{
    // Memory may run out anywhere in the job: in the flag map, the first write to Dest's
    // shared pixels, the walk or the encode. The file is written last, so it is untouched.
    reportWhenMemoryRunsOut(*m_noMemoryToSwirl);
    try {
        swirlAndSave(Angle);
    } catch (const std::bad_alloc &) {
        throw *m_noMemoryToSwirl;
    }
}

void frmVorlix::swirlAndSave(const double &Angle)
{
    // The strip takes its width every ring but is painted at most once a display frame:
    // each paint waits for the display, and a screen shows no more frames than that.
    QElapsedTimer sincePaint;
    const auto ringWalked = [&](double done) {
        const bool paint = sincePaint.hasExpired(DisplayFrameMs);
        Progress->setUpdatesEnabled(paint);
        showProgress(WalkShare * 100 * done);
        if (paint)
            sincePaint.restart();
        DoEvents();
    };
    // The source's pixels are no longer needed once the walk is over. Their memory goes
    // back before the save needs more, but beside the dialog's events: giving a large
    // picture back to the system takes tens of milliseconds.
    QImage sourcePixels;
    const auto walkedPicture = [&] {
        Progress->setUpdatesEnabled(true);
        Dest->Refresh();
        Source->Refresh();
        sourcePixels = Source->Image();
        Source->setPicture(QImage());
        Picture result = m_picture;
        result.image = Dest->Image();
        // The save holds the swirled pixels alone, so that an encoder that turns them
        // into a library's own form can let them go.
        Dest->setPicture(QImage());
        return result;
    };
    const auto runRest = [&](const std::function<void()> &rest) {
        runBesideEvents("vorlix-save", [&] {
            sourcePixels = QImage();
            rest();
        });
    };
    // The save runs beside the dialog's events, which stay disabled: the window still
    // repaints and answers the window manager, and the strip shows the save's steps.
    // The dialog ends only after the save, and unlocks just before, as the job did.
    const auto save = [this](Picture result) {
        SavePicture(
            std::move(result), PicturePath,
            [this] { QMetaObject::invokeMethod(this, [this] { showProgress(EncodedShare); }, Qt::QueuedConnection); },
            m_oldPicture);
    };
    try {
        runSwirlJob(Source->hDC(), Dest->hDC(), Angle,
                    {.walkStarting =
                         [&] {
                             lockForRender(true);
                             Progress->setWidthInTwips(1);
                             sincePaint.start();
                         },
                     .ringWalked = ringWalked,
                     .walkWaiting = DoEvents,
                     .walkedPicture = walkedPicture,
                     .runRest = runRest,
                     .save = save});
    } catch (...) {
        lockForRender(false);
        throw;
    }
    // Whatever step the save still had queued comes first, so the strip ends full.
    DoEvents();
    showProgress(100);
    DoEvents();
    lockForRender(false);
}

void frmVorlix::showProgress(double percent)
{
    Progress->setWidthInTwips(static_cast<float>(ProgressB->ScaleWidth() / 100 * percent));
}
