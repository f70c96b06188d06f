// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Twips.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// A fixed-size dialog window with a single border and no minimize or maximize button,
// laid out in twips that follow its font. While it is disabled it refuses every
// input, a close request from the window manager included: Qt would deliver that one
// to a disabled window.
class Form : public QWidget
{
    Q_OBJECT

public:
    Form(int clientWidthTwips, int clientHeightTwips);

    // Takes the window off the screen; unlike a close by the user, this leaves ending
    // the program, and its exit status, to the caller.
    void Unload();

    const TwipScale &twips() const { return m_twips; }
    // Sets the scale and the client area from it; place the controls after this.
    void setTwipScale(const TwipScale &scale);
    void placeInTwips(QWidget *control, int left, int top, int width, int height) const;

    // Controls whose style shows no focus get a ring of the highlight colour drawn
    // round them, in the margin outside them, while they hold the focus.
    void drawFocusRingFor(const QList<QWidget *> &controls);
    static constexpr int FocusRingWidth = 2;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *ringedControl() const;

    int m_clientWidthTwips;
    int m_clientHeightTwips;
    TwipScale m_twips;
    QList<QPointer<QWidget>> m_ringed;
};
