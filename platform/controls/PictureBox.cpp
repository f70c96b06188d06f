// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureBox.h"

#include <QPainter>

// Draws into a stored image and paints the box from it when auto-redraw is on, or from the plain
// back colour when it is off. The image is fitted to the client area on demand: both hDC()
// overloads compare sizes before handing it out, so a resize or a border change needs no handler.
PictureBox::PictureBox(QWidget *parent)
    : QFrame(parent)
{
    setBorder(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::setBorder(bool border)
{
    setFrameStyle(border ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    setLineWidth(1);
}

// Pixels already in the stored image keep their colour until Cls().
void PictureBox::setBackColor(QColor colour)
{
    m_backColor = colour;
    update();
}

float PictureBox::ScaleWidth() const
{
    const float pixels = static_cast<float>(contentsRect().width());
    return m_scale == Scale::Pixels ? pixels : static_cast<float>(m_twips.toTwips(pixels));
}

float PictureBox::ScaleHeight() const
{
    const float pixels = static_cast<float>(contentsRect().height());
    return m_scale == Scale::Pixels ? pixels : static_cast<float>(m_twips.toTwips(pixels));
}

void PictureBox::setWidthInTwips(float width)
{
    const int pixels = std::max(0, m_twips.toPixels(width));
    if (pixels != this->width())
        resize(pixels, height());
}

void PictureBox::setPicture(QImage picture)
{
    if (m_autoSize) {
        // The border's share of the size: with a 1 pixel border it is 2 each way, so a 100 x 50
        // picture makes the box 102 x 52.
        const QSize frame = size() - contentsRect().size();
        resize(picture.size() + frame);
    }
    m_image = Surface(std::move(picture));
    matchImageToClientArea();
    update();
}

QImage PictureBox::Image() const
{
    return hDC().image();
}

void PictureBox::Cls()
{
    hDC().fill(m_backColor.rgba());
    update();
}

// repaint() paints before it returns, where update() would wait for the event loop.
void PictureBox::Refresh()
{
    repaint();
}

Surface &PictureBox::hDC()
{
    matchImageToClientArea();
    return m_image;
}

const Surface &PictureBox::hDC() const
{
    matchImageToClientArea();
    return m_image;
}

// Const because painting needs it too, so even a const hDC() call can resize m_image.
void PictureBox::matchImageToClientArea() const
{
    const QSize client = contentsRect().size();
    if (m_image.width() != client.width() || m_image.height() != client.height())
        m_image.resize(client.width(), client.height(), m_backColor.rgba());
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect client = contentsRect();
    if (m_autoRedraw)
        painter.drawImage(client.topLeft(), hDC().image());
    else
        painter.fillRect(client, m_backColor);
}
