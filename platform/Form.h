#pragma once

#include <QWidget>

// A fixed-size dialog window with a single border and no minimize or maximize button.
// While it is disabled it refuses every input, a close request from the window
// manager included: Qt would deliver that one to a disabled window.
class Form : public QWidget
{
    Q_OBJECT

public:
    Form(const QString &caption, int clientWidthTwips, int clientHeightTwips);

    // Takes the window off the screen; unlike a close by the user, this leaves ending
    // the program, and its exit status, to the caller.
    void Unload();

protected:
    void closeEvent(QCloseEvent *event) override;
};
