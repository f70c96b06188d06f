#include "OkJob.h"

#include "PictureLoading.h"
#include "RunDialog.h"
#include "ScrollBar.h"
#include "frmVorlix.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

int runOkJob(const QString &path, int twist)
{
    // As main() starts: the picture read while the window is built.
    PictureLoading picture(path);
    frmVorlix form;
    auto *bar = form.findChild<ScrollBar *>(QStringLiteral("HScroll1"));
    bar->setValue(bar->maximum() / 2 + twist);
    return RunDialog(form, picture, [&form] {
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("Command1_0"));
        QTimer::singleShot(0, ok, &QPushButton::click);
    });
}
