// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <cmath>

// The dialog is laid out in twips, 1/1440 inch. The table was drawn for a font whose
// line is 13 logical pixels high, where a twip is 1/15 pixel (96 dpi); a taller
// desktop font stretches the twip in the same ratio, so the whole dialog grows with
// its text. Qt scales logical pixels to the screen on top of that.
class TwipScale
{
public:
    static constexpr int ReferenceFontHeight = 13;
    static constexpr int ReferenceTwipsPerPixel = 15;

    TwipScale() = default;

    // Never smaller than the reference: a smaller font leaves the dialog as drawn.
    static TwipScale forFont(const QFont &font)
    {
        const double ratio = double(QFontMetrics(font).height()) / ReferenceFontHeight;
        return TwipScale(std::max(1.0, ratio) / ReferenceTwipsPerPixel);
    }

    // At least as large as needed for `pixels` to fit in `twips`.
    TwipScale fitting(int pixels, int twips) const
    {
        return TwipScale(std::max(m_pixelsPerTwip, double(pixels) / twips));
    }

    double pixelsPerTwip() const { return m_pixelsPerTwip; }

    int toPixels(double twips) const { return static_cast<int>(std::nearbyint(twips * m_pixelsPerTwip)); }
    double toTwips(double pixels) const { return pixels / m_pixelsPerTwip; }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
    }

private:
    explicit TwipScale(double pixelsPerTwip)
        : m_pixelsPerTwip(pixelsPerTwip)
    { }

    double m_pixelsPerTwip = 1.0 / ReferenceTwipsPerPixel;
};
