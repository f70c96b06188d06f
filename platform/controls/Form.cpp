// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>

// Keeps a dialog at a fixed size computed from twips, rings the focused control and ignores close
// requests while disabled. The client size is kept in twips so that a new scale can recompute the
// pixels; controls already placed are not moved. The ring lies outside the control, on the form's
// own surface, so each change of focus in the application repaints the form.
Form::Form(int clientWidthTwips, int clientHeightTwips)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_clientWidthTwips(clientWidthTwips)
    , m_clientHeightTwips(clientHeightTwips)
{
    setTwipScale(m_twips);
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
}

void Form::Unload()
{
    hide();
}

void Form::setTwipScale(const TwipScale &scale)
{
    m_twips = scale;
    setFixedSize(m_twips.toPixels(m_clientWidthTwips), m_twips.toPixels(m_clientHeightTwips));
}

void Form::placeInTwips(QWidget *control, int left, int top, int width, int height) const
{
    control->setGeometry(m_twips.rect(left, top, width, height));
}

void Form::drawFocusRingFor(const QList<QWidget *> &controls)
{
    m_ringed.clear();
    for (QWidget *control : controls)
        m_ringed << control;
    update();
}

QWidget *Form::ringedControl() const
{
    // focusWidget() still names a child while the window is inactive; the hasFocus() test below
    // drops the ring then.
    QWidget *focus = focusWidget();
    for (const QPointer<QWidget> &control : m_ringed)
        if (control == focus && focus->hasFocus() && focus->isVisible())
            return focus;
    return nullptr;
}

void Form::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (QWidget *control = ringedControl()) {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), FocusRingWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen straddles the rectangle: this puts the ring just outside the control.
        const qreal half = FocusRingWidth / 2.0;
        // With a width of 2, half is 1: a control spanning x 10 to 30 gets a rectangle from 9 to
        // 31, and the pen covers 8 to 10 and 30 to 32.
        painter.drawRect(QRectF(control->geometry()).adjusted(-half, -half, half, half));
    }
}

void Form::showEvent(QShowEvent *event)
{
    // Where no window manager places new windows, (0, 0) would be their place: start
    // in the middle of the screen instead. A window manager may still place it itself.
    if (!testAttribute(Qt::WA_Moved) && screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen()->availableGeometry().center());
        // move() sets WA_Moved, so showing the form again after Unload() does not centre it again.
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    if (isEnabled())
        event->accept();
    else
        event->ignore();
}
