/*
 * Builds a fixed-size dialog from a client size in twips and accepts a close request only while
 * enabled.
 */
#include "Form.h"

#include "Twips.h"

#include <QCloseEvent>

Form::Form(const QString &caption, int clientWidthTwips, int clientHeightTwips)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(caption);
    setFixedSize(twipsToPixels(clientWidthTwips), twipsToPixels(clientHeightTwips));
}

void Form::Unload()
{
    // hide() sends no close event, so closeEvent is not asked and a disabled form goes away too.
    hide();
}

void Form::closeEvent(QCloseEvent *event)
{
    if (isEnabled())
        event->accept();
    else
        event->ignore();
}
