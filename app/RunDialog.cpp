#include "RunDialog.h"

#include "PictureLoading.h"
#include "RuntimeError.h"
#include "frmVorlix.h"

#include <QApplication>

int RunDialog(frmVorlix &form, const QString &commandLine, const std::function<void()> &whenShown)
{
    PictureLoading picture(commandLine);
    return RunDialog(form, picture, whenShown);
}

int RunDialog(frmVorlix &form, PictureLoading &picture, const std::function<void()> &whenShown)
{
    try {
        form.Form_Load(picture.path(), picture.take());
    } catch (const RuntimeError &error) {
        ReportRuntimeError(error);
        return 1;
    }
    form.show();
    if (whenShown)
        whenShown();
    return QApplication::exec();
}
