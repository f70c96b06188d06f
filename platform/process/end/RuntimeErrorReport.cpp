// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuntimeErrorReport.h"

#include "EndAtOnce.h"
#include "LibraryChatterSilenced.h"
#include "MemoryReserve.h"
#include "MemoryRunOut.h"
#include "ReportDeadline.h"
#include "UsageText.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// What a message box takes, with room to spare: its window's buffer (about 150 KiB),
// Qt's painting threads started again when theirs have expired, and one step of
// malloc's heap, which grows by 1 MiB at a time once the system refuses it more.
constexpr std::size_t ReportBytes = std::size_t(2) << 20;

MemoryReserve &reportReserve()
{
    static MemoryReserve reserve;
    return reserve;
}

bool hasScreenForMessages()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
        && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Short of memory, Qt can map the box's window and then fail to make the image it
// paints into: the window stays black, and answers nothing. The box is shown only once
// a paint of it has had somewhere to go.
bool isDrawn(QWidget &box)
{
    QBackingStore *store = box.backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device)
        return false;
    const auto *image = dynamic_cast<const QImage *>(device);
    return !image || !image->isNull();
}

class FirstPaintWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *box = static_cast<QWidget *>(watched);
            // Queued: after the paint has been handled and sent to the window.
            QTimer::singleShot(0, box, [box] {
                if (isDrawn(*box))
                    ReportDeadline::met();
            });
        }
        return false;
    }
};

// The box's one button, worded as Qt words its standard OK, but without the theme's
// icon: that icon's file is read through a probe of every image plug-in installed,
// which loads them all with their libraries (5.5 MiB of addresses on a plain Debian)
// just when memory has run out.
void addOkButton(QMessageBox &box)
{
    QPushButton *ok = box.addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

} // namespace

void prepareReports()
{
    // The deadline's thread first: the reserve could take the room its stack needs.
    ReportDeadline::prepare();
    // The box's icon read now, into Qt's pixmap cache: before its first picture Qt
    // looks through every image and icon plug-in installed, and doing that once memory
    // has run out leaves the box up where no one can find it.
    QStyle *style = QApplication::style();
    const int side = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    (void)style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side);
    reportReserve().take(ReportBytes);
}

void ReportRuntimeError(const RuntimeError &error)
{
    writeRuntimeErrorLine(error);
    // Memory may still run out under the box, in a thread Qt fails to start or an
    // allocation nothing catches: the line just written stays the only one.
    failureAlreadySaid();
    if (error.hasUsageHint()) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!hasScreenForMessages())
        return;
    // Short of the room for even the deadline's thread, the line above is all there is:
    // a box without a deadline could stay on the screen black and deaf for ever.
    if (!ReportDeadline::prepare())
        return;
    reportReserve().release();
    ReportDeadline::start();
    // The box's icon is a PNG that Qt reads with libpng's own error handler, which words
    // a refused allocation on standard error: the line above stays the only one.
    const LibraryChatterSilenced silenced;
    // Outside the try: an allocation failing inside exec() leaves the box pointing at
    // exec()'s own event loop, gone by then, and the box's destructor, run as the
    // exception left the block, would end it through that pointer (SIGSEGV).
    std::unique_ptr<QMessageBox> box;
    try {
        box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Vorlix"), error.sentence(),
                                            QMessageBox::NoButton);
        addOkButton(*box);
        FirstPaintWatch firstPaint;
        box->installEventFilter(&firstPaint);
        box->show();
        box->exec();
    } catch (const std::bad_alloc &) {
        // The line is out. Qt is not left sound by an allocation failing inside it (its
        // accessibility cache, for one, then crashes the widgets' destructors), so the
        // program ends here, with the failure's status, the box never destroyed and
        // nothing more to undo.
        (void)box.release();
        endAtOnce(1);
    }
}
