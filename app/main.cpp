// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSpaceShare.h"
#include "CommandWords.h"
#include "DisplayForDialog.h"
#include "EndAtOnce.h"
#include "FatalSignalEnding.h"
#include "FontConfiguration.h"
#include "LibraryChatterSilenced.h"
#include "MemoryReserve.h"
#include "MemoryRunOut.h"
#include "OldPictureChoice.h"
#include "PictureMessages.h"
#include "Program.h"
#include "QtMessages.h"
#include "QtWorkerThreads.h"
#include "RunDialog.h"
#include "RuntimeErrorReport.h"
#include "SignalEnding.h"
#include "SkipTeardown.h"
#include "Translation.h"
#include "frmVorlix.h"

#include <QApplication>

#include <cstdlib>
#include <new>
#include <optional>

namespace {

// What starting Qt and building the dialog take: about 25 MiB on a plain Debian 12,
// two threads of Qt's with whole stacks among it.
constexpr std::size_t DialogBytes = std::size_t(26) << 20;
// What the first paint takes once the dialog is built, with room to spare: the native
// window with its icon at every size, Qt's painting threads and the paint's own image,
// about 1.2 MiB.
constexpr std::size_t FirstPaintBytes = std::size_t(4) << 20;

} // namespace

int main(int argc, char **argv)
{
    limitMallocArenasToAddressSpace();
    // Qt's own event dispatcher, not GLib's: GLib aborts the program when one of its
    // allocations fails, and Qt would run that dispatcher in every thread it starts.
    ::setenv("QT_NO_GLIB", "1", 1);
    // Memory may run out at any allocation from here on: one that nothing catches ends
    // the program with the memory line, not an abort.
    endUncaughtExceptions(argc, argv);
    LibraryChatterSilenced::keepProgramsStandardError();
    SignalEnding::blockEndingSignals();
    const QString commandLine = Command(argc, argv);
    const OldContents oldPicture = oldPictureChosenAtStart();
    // Nothing to do: no window, no file touched, no display needed.
    if (commandLine.isEmpty())
        return 0;
    if (const CommandWord word = commandWord(commandLine); word != CommandWord::None)
        return printCommandWord(word, argv);
    routeQtMessages(commandLine);
    SignalEnding::start(escapedControlCharacters(commandLine));
    FatalSignalEnding::start(escapedControlCharacters(commandLine));
    endSavesAtAnyExit();

    // Checked first, whatever the file holds: without a display nothing can be done
    // with it, and Qt would abort rather than say so.
    if (!findDisplayForDialog()) {
        ReportRuntimeError(cannotOpen(commandLine, QStringLiteral("there is no display to show the dialog on")));
        return 1;
    }

    // Each is set up while there is room for it, before the picture's memory is taken:
    // fontconfig crashes when memory runs out while it reads its configuration or matches
    // the dialog's fonts, and Qt ends the program when it cannot reach the window system.
    // (exiv2 is set up by the codec module that needs it, as the module opens.)
    const RuntimeError noMemoryForDialog
        = cannotOpen(commandLine, QStringLiteral("there is not enough memory to show the dialog"));
    if (!loadFontConfiguration() || !MemoryReserve::fits(DialogBytes)) {
        ReportRuntimeError(noMemoryForDialog);
        return 1;
    }

    // Qt sees no arguments: the whole command line is the picture's path, and a path
    // such as "-style x" must not change how Qt runs.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QtWorkerThreads::sizeGlobalPool();
    // Lets desktops match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlix.Vorlix"));
    installTranslation();

    if (!CommandNamesFileExactly(argc, argv, commandLine)) {
        ReportRuntimeError(
            cannotRead(commandLine, QStringLiteral("its name is not valid UTF-8, which Vorlix cannot open")));
        return 1;
    }
    // Built before the picture is read, which would take the room it was given.
    std::optional<frmVorlix> form;
    try {
        form.emplace(oldPicture);
        // Qt converts the icon for the native window without checking its allocations,
        // and writes through a null buffer when one fails: the room is made sure of
        // here, where Qt's start may have taken more than it takes on a plain system.
        if (!MemoryReserve::fits(FirstPaintBytes))
            throw std::bad_alloc();
        QtWorkerThreads::paintOnSmallStacks([&] { form->prepareFirstPaint(); });
    } catch (const std::bad_alloc &) {
        // Qt is not left sound by an allocation failing inside it: nothing more is undone.
        writeRuntimeErrorLine(noMemoryForDialog);
        endAtOnce(1);
    }
    prepareReports();
    const int status = RunDialog(*form, commandLine);
    // The dialog has ended, and a picture it saved is on the disk: no one waits for the
    // window, the display connection and the libraries to be taken down one by one.
    SignalEnding::yieldToArrivedSignal();
    skipTeardown(status);
    return status;
}
