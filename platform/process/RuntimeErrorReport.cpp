#include "RuntimeErrorReport.h"

#include "UsageText.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

bool hasScreenForMessages()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
        && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void ReportRuntimeError(const RuntimeError &error)
{
    writeRuntimeErrorLine(error);
    if (error.hasUsageHint()) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!hasScreenForMessages())
        return;
    try {
        QMessageBox::critical(nullptr, QStringLiteral("Vorlix"), error.sentence());
    } catch (const std::bad_alloc &) {
        // The line is out. Qt is not left sound by an allocation failing inside it (its
        // accessibility cache, for one, then crashes the widgets' destructors), so the
        // program ends here, with the failure's status and nothing more to undo.
        std::_Exit(1);
    }
}
