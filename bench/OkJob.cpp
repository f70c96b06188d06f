#include "OkJob.h"

#include "RuntimeError.h"
#include "ScrollBar.h"
#include "frmVorlix.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

int runOkJob(const QString &path, int twist)
{
    frmVorlix form;
    try {
        form.Form_Load(path);
    } catch (const RuntimeError &error) {
        ReportRuntimeError(error);
        return 1;
    }
    auto *bar = form.findChild<ScrollBar *>(QStringLiteral("HScroll1"));
    bar->setValue(bar->maximum() / 2 + twist);
    form.show();
    auto *ok = form.findChild<QPushButton *>(QStringLiteral("Command1_0"));
    QTimer::singleShot(0, ok, &QPushButton::click);
    return QApplication::exec();
}
