/*
 * Writes a failure to standard error and then, where widgets can be shown, in a message box.
 */
#include "RuntimeError.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {
bool hasScreenForMessages()
{
    const QString platform = QGuiApplication::platformName();
    // The cast also gives null when no application object exists.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
        && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
} // namespace

void ReportRuntimeError(const RuntimeError &error)
{
    std::fprintf(stderr, "vorlix: %s\n", error.message().toLocal8Bit().constData());
    // Flushed first, because the box blocks until it is closed.
    std::fflush(stderr);
    if (hasScreenForMessages())
        QMessageBox::critical(nullptr, QStringLiteral("Vorlix"), error.message());
}
