#include "CommandWords.h"
#include "DisplayForDialog.h"
#include "FontConfiguration.h"
#include "PictureLoading.h"
#include "PictureMessages.h"
#include "Program.h"
#include "QtMessages.h"
#include "RunDialog.h"
#include "RuntimeErrorReport.h"
#include "SkipTeardown.h"
#include "Translation.h"
#include "frmVorlix.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const QString commandLine = Command(argc, argv);
    // Nothing to do: no window, no file touched, no display needed.
    if (commandLine.isEmpty())
        return 0;
    if (const CommandWord word = commandWord(commandLine); word != CommandWord::None)
        return printCommandWord(word, argv);
    routeQtMessages(commandLine);

    // Checked first, whatever the file holds: without a display nothing can be done
    // with it, and Qt would abort rather than say so.
    if (!findDisplayForDialog()) {
        ReportRuntimeError(cannotOpen(commandLine, QStringLiteral("there is no display to show the dialog on")));
        return 1;
    }

    if (!loadFontConfiguration()) {
        ReportRuntimeError(cannotOpen(commandLine, QStringLiteral("there is not enough memory to show the dialog")));
        return 1;
    }

    // Qt sees no arguments: the whole command line is the picture's path, and a path
    // such as "-style x" must not change how Qt runs.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // Lets desktops match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlix.Vorlix"));
    installTranslation();

    if (!CommandNamesFileExactly(argc, argv, commandLine)) {
        ReportRuntimeError(
            cannotRead(commandLine, QStringLiteral("its name is not valid UTF-8, which Vorlix cannot open")));
        return 1;
    }
    // Read while the window is built.
    PictureLoading picture(commandLine);
    frmVorlix form;
    const int status = RunDialog(form, picture);
    // The dialog has ended, and a picture it saved is on the disk: no one waits for the
    // window, the display connection and the libraries to be taken down one by one.
    skipTeardown(status);
    return status;
}
