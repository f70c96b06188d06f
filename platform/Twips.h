#pragma once

#include <QRect>
#include <QWidget>

#include <cmath>

// The dialog is laid out in twips, 1/1440 inch: 15 to a logical pixel at 96 dpi.
// Qt scales logical pixels to the screen, so the layout grows with the screen's scale.
inline constexpr int TwipsPerPixel = 15;

inline int twipsToPixels(double twips)
{
    return static_cast<int>(std::nearbyint(twips / TwipsPerPixel));
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

inline void placeInTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}
