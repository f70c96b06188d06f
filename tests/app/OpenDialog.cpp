// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "LiteralSwirl.h"
#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Puts a picture file into a temporary folder, loads it with Form_Load and waits until the window
// is active, so that tests start from a dialog ready for input. Both constructors write the file
// first and end in open(), which reads the bytes back before the form gets the path;
// originalBytes() is therefore the file as it was before the dialog touched it. A failed write or
// activation is recorded as a test failure and does not stop construction. previewShows() and
// exitStatusAfter() then judge the drawing and the end of the program.
OpenDialog::OpenDialog(const QImage &picture)
    : m_picture(picture)
    , m_path(m_folder.filePath(QStringLiteral("picture.png")))
{
    if (!m_picture.save(m_path, "PNG"))
        ADD_FAILURE() << "cannot write the test picture " << m_path.toStdString();
    open();
}

OpenDialog::OpenDialog(const QByteArray &file, const QString &name)
    : m_picture(QImage::fromData(file))
    , m_path(m_folder.filePath(name))
{
    QFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        ADD_FAILURE() << "cannot write the test file " << m_path.toStdString();
    out.close();
    open();
}

void OpenDialog::open()
{
    m_originalBytes = fileBytes();
    m_form.Form_Load(m_path);
    m_form.show();
    if (!QTest::qWaitForWindowActive(&m_form))
        ADD_FAILURE() << "the dialog never became the active window";
}

QByteArray OpenDialog::fileBytes() const
{
    QFile file(m_path);
    // A file that cannot be opened gives an empty array, the same answer as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

ScrollBar *OpenDialog::scrollBar()
{
    return control<ScrollBar>("HScroll1");
}
PictureBox *OpenDialog::preview()
{
    return control<PictureBox>("VorlixPic");
}
PictureBox *OpenDialog::progressBox()
{
    return control<PictureBox>("ProgressB");
}
PictureBox *OpenDialog::progressStrip()
{
    return control<PictureBox>("Progress");
}
QPushButton *OpenDialog::okButton()
{
    return control<QPushButton>("Command1_0");
}
QPushButton *OpenDialog::cancelButton()
{
    return control<QPushButton>("Command1_1");
}
QLabel *OpenDialog::valueLabel()
{
    return control<QLabel>("Label1");
}

::testing::AssertionResult OpenDialog::previewShows(double twist)
{
    PictureBox *box = preview();
    const int w = static_cast<int>(box->ScaleWidth()), h = static_cast<int>(box->ScaleHeight());
    // The oracle draws on white; the box draws on its back colour, the palette's Base.
    QImage expected = literalSpiral(w, h, twist);
    const QRgb back = m_form.palette().color(QPalette::Base).rgba();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (expected.pixel(x, y) != qRgb(0, 0, 0))
                expected.setPixel(x, y, back);
    // The comparison is exact, so one stray pixel or a slightly different back colour fails it.
    return samePixels(box->hDC().image(), expected);
}

int OpenDialog::exitStatusAfter(const std::function<void()> &action)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(NoExit); });
    // The timer is local, so it is gone on return and cannot end a loop that a later call starts.
    deadline.start(30'000);
    // The action waits for exec() to start the loop: an exit requested before that has no effect,
    // and the loop would then run on to the deadline.
    QTimer::singleShot(0, action);
    return QApplication::exec();
}
