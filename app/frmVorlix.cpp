#include "frmVorlix.h"

#include "PictureBox.h"
#include "PictureFile.h"
#include "PictureMessages.h"
#include "Program.h"
#include "QtMessages.h"
#include "RingWalk.h"
#include "RuntimeError.h"
#include "ScrollBar.h"
#include "SpiralPreview.h"
#include "Twips.h"

#include <QLabel>
#include <QPushButton>

#include <new>

namespace {

QPushButton *commandButton(QWidget *parent, const QString &caption, int top)
{
    auto *button = new QPushButton(caption, parent);
    // No default button: Enter and Esc mean nothing to this dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    placeInTwips(button, 2460, top, 915, 315);
    return button;
}

PictureBox *workingSurface(QWidget *parent, const char *name, int top)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setScaleMode(PictureBox::Scale::Pixels);
    box->setAutoRedraw(true);
    box->setAutoSize(true);
    placeInTwips(box, 2400, top, 615, 375);
    box->hide();
    return box;
}

} // namespace

frmVorlix::frmVorlix()
    : Form(QStringLiteral("Vorlix..."), 3420, 2970)
{
    setObjectName(QStringLiteral("frmVorlix"));
    createControls();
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
    placeInTwips(VorlixPic, 60, 60, 2235, 2235);

    HScroll1 = new ScrollBar(this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(0, 200);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(50);
    HScroll1->setValue(100);
    placeInTwips(HScroll1, 60, 2340, 2235, 255);

    ProgressB = new PictureBox(this);
    ProgressB->setObjectName(QStringLiteral("ProgressB"));
    placeInTwips(ProgressB, 60, 2340, 2235, 255);
    ProgressB->hide();

    Progress = new PictureBox(ProgressB);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setBorder(false);
    Progress->setBackColor(palette().color(QPalette::Highlight));
    placeInTwips(Progress, 0, 0, 375, 195);
    Progress->move(ProgressB->contentsRect().topLeft());

    Command1[0] = commandButton(this, QStringLiteral("OK"), 60);
    Command1[0]->setObjectName(QStringLiteral("Command1_0"));
    Command1[1] = commandButton(this, QStringLiteral("Cancel"), 420);
    Command1[1]->setObjectName(QStringLiteral("Command1_1"));

    Label1 = new QLabel(QStringLiteral("0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeInTwips(Label1, 1800, 2640, 495, 255);

    Label2 = new QLabel(QStringLiteral("Vorlix Value:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeInTwips(Label2, 60, 2700, 1215, 195);

    Dest = workingSurface(this, "Dest", 840);
    Source = workingSurface(this, "Source", 1260);

    QWidget *tabOrder[] = {HScroll1, VorlixPic, Command1[0], Command1[1], ProgressB, Progress, Dest, Source};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    HScroll1->setFocus();

    for (int index = 0; index < int(Command1.size()); ++index)
        connect(Command1[index], &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
    connect(HScroll1, &ScrollBar::Change, this, &frmVorlix::HScroll1_Change);
    connect(HScroll1, &ScrollBar::Scroll, this, &frmVorlix::HScroll1_Change);
}

void frmVorlix::Form_Load(const QString &commandLine)
{
    PicturePath = commandLine;
    // Made now: when memory runs out during the job, building the report could fail too.
    m_noMemoryToSwirl = cannotSave(PicturePath, QStringLiteral("there is not enough memory to swirl it"));
    // Read once: Dest takes a copy and Source the decoded picture itself, so the two
    // hold independent pixels that cannot differ even if the file changes meanwhile.
    Picture picture = LoadPicture(PicturePath);
    Dest->setPicture(picture);
    Source->setPicture(std::move(picture));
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
    Label1->setText(QString::number(HScroll1->value() - HScroll1->maximum() / 2));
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

void frmVorlix::lockForRender(bool locked)
{
    setEnabled(!locked);
    HScroll1->setEnabled(!locked);
    Command1[0]->setEnabled(!locked);
    Command1[1]->setEnabled(!locked);
    ProgressB->setVisible(locked);
}

void frmVorlix::Render_Vorlix(const double &Angle)
{
    // Memory may run out anywhere in the job: in the flag map, the first write to Dest's
    // shared pixels, the walk or the encode. The file is written last, so it is untouched.
    reportWhenQtCannotStartAThread(*m_noMemoryToSwirl);
    try {
        swirlAndSave(Angle);
    } catch (const std::bad_alloc &) {
        throw *m_noMemoryToSwirl;
    }
}

void frmVorlix::swirlAndSave(const double &Angle)
{
    RingWalk walk(Source->hDC(), Dest->hDC(), Angle);
    const double cy = walk.geometry().cy;

    lockForRender(true);
    Progress->setWidthInTwips(1);
    walk.run([&](double r) {
        Progress->setWidthInTwips(static_cast<float>(ProgressB->ScaleWidth() / 100 * (100 - r / cy * 100)));
        DoEvents();
    });

    Dest->Refresh();
    lockForRender(false);
    Source->Refresh();
    SavePicture(Dest->Image(), PicturePath);
}
