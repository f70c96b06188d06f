// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRgba64>

// What a writer of more than eight bits a channel writes: each pixel's deep colour
// where it still rounds to the working picture's colour, else the working colour
// widened. The swirl moves deep pixels beside the eight-bit ones, so they agree; where
// they do not, the working picture is what the user saw, and a deep sample that
// contradicts it is never written.
class WrittenDeepPixels
{
public:
    // working: the eight-bit picture; deep: the same at 16 bits (RGBA64 or
    // Grayscale16), or null. Deep pixels of another size are not this picture's and
    // are left out.
    WrittenDeepPixels(const QImage &working, const QImage &deep);

    // The working picture as ARGB32 (an RGB32 one as it is: its top byte is 0xFF).
    const QImage &working() const { return m_working; }
    int width() const { return m_working.width(); }
    int height() const { return m_working.height(); }
    // Row y's pixels, width() of them, into out.
    void readRow(int y, QRgba64 *out) const;

private:
    QImage m_working;
    QImage m_deep; // RGBA64 or Grayscale16; null when there are none of the working size
};
