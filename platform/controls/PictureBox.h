// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Surface.h"
#include "Twips.h"

#include <QFrame>

// A picture box: a back colour, an optional thin sunken border and, with AutoRedraw,
// a persistent image the size of its client area that drawing lands in and the box
// is painted from.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    enum class Scale { Pixels, Twips };

    explicit PictureBox(QWidget *parent = nullptr);

    void setBorder(bool border);
    void setBackColor(QColor colour);
    void setScaleMode(Scale scale) { m_scale = scale; }
    void setAutoRedraw(bool autoRedraw) { m_autoRedraw = autoRedraw; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    // The twip of the form it sits on, for the twips scale.
    void setTwipScale(const TwipScale &twips) { m_twips = twips; }

    // The client area inside the border, in the box's scale.
    float ScaleWidth() const;
    float ScaleHeight() const;

    // The width of the whole box, in its container's scale (twips for a box inside a
    // picture box that keeps the default scale).
    void setWidthInTwips(float width);

    // Draws the picture at the top left of the persistent image; with AutoSize the box
    // first takes the picture's size. A picture handed over whole (moved in) becomes the
    // persistent image without a copy.
    void setPicture(QImage picture);
    // The persistent image's pixels, shared until either side is written.
    QImage Image() const;

    void Cls();
    void Refresh();

    // The persistent image that the pixel calls draw into.
    Surface &hDC();
    const Surface &hDC() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void matchImageToClientArea() const;

    QColor m_backColor = Qt::white;
    Scale m_scale = Scale::Twips;
    TwipScale m_twips;
    bool m_autoRedraw = false;
    bool m_autoSize = false;
    mutable Surface m_image;
};
