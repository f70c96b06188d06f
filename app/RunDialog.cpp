#include "RunDialog.h"

#include "RuntimeError.h"
#include "frmVorlix.h"

#include <QApplication>

int RunDialog(frmVorlix &form, const QString &commandLine, const std::function<void()> &whenShown)
{
    try {
        form.Form_Load(commandLine);
    } catch (const RuntimeError &error) {
        ReportRuntimeError(error);
        return 1;
    }
    form.show();
    if (whenShown)
        whenShown();
    return QApplication::exec();
}
