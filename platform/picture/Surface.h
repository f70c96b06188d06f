// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstdint>
#include <new>

// A colour as the pixel calls pass it around: 0x00BBGGRR for an opaque pixel, so 0 is
// black. The top byte holds 255 minus the alpha, which keeps opaque colours in the
// familiar form while pictures with transparency still carry it from pixel to pixel.
using ColourValue = std::uint32_t;

// What a read outside the picture answers. No pixel inside a picture reads as this.
inline constexpr ColourValue InvalidColour = 0xFFFFFFFFu;

// A persistent image with cheap single-pixel access. Rows are reached through the
// image's own buffer, never through QImage::pixel(), because the swirl makes tens of
// millions of these calls on a photo.
class Surface
{
public:
    Surface() = default;
    // Converts once to the working format: ARGB32 when the picture has alpha, else RGB32.
    // A picture handed over whole (moved in) becomes the surface without a copy.
    explicit Surface(QImage picture);
    // A copy shares the pixels until either side is written, like the image() copies:
    // the cached row pointer must never let a write reach the other's pixels.
    Surface(const Surface &other);
    Surface &operator=(const Surface &other);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }
    // A copy that shares the pixels until the surface is next written, when the
    // surface takes its own buffer, so the copy never changes behind its holder's back.
    QImage image() const
    {
        m_shared = true;
        return m_image;
    }

    ColourValue pixel(int x, int y) const
    {
        if (!contains(x, y))
            return InvalidColour;
        const ColourValue colour = toColourValue(row(y)[x]);
        // Fully transparent white would read as the marker; it reads as a transparent
        // colour one step away, which looks the same.
        return colour == InvalidColour ? TransparentWhiteStandIn : colour;
    }

    void setPixel(int x, int y, ColourValue colour)
    {
        if (!contains(x, y) || colour >= TransparentWhiteStandIn) [[unlikely]] {
            if (!contains(x, y) || colour == InvalidColour)
                return;
            // The stand-in is written back as fully transparent white, which is far more
            // common than the invisible colour it shares its reading with.
            colour = InvalidColour;
        }
        QRgb argb = toArgb(colour);
        if (!m_hasAlpha)
            argb |= 0xFF000000u;
        if (m_shared) [[unlikely]]
            detach();
        row(y)[x] = argb;
    }

    // Takes a buffer of its own now if it shares one, as the next write would, so that
    // writes from several threads never race to do it. Throws std::bad_alloc.
    void ownPixels()
    {
        if (!m_shared)
            return;
        detach();
        if (!m_bits && !m_image.isNull())
            throw std::bad_alloc();
    }

    // Resizes the image to the given size, keeping what overlaps and filling the rest.
    void resize(int width, int height, QRgb fill);
    void fill(QRgb colour)
    {
        detach();
        m_image.fill(colour);
    }

    static ColourValue toColourValue(QRgb argb)
    {
        return (~argb & 0xFF000000u) | ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
    }
    static QRgb toArgb(ColourValue colour) { return toColourValue(colour); }

private:
    static constexpr ColourValue TransparentWhiteStandIn = 0xFFFFFFFEu;

    bool contains(int x, int y) const
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width)
            && static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }
    QRgb *row(int y) { return reinterpret_cast<QRgb *>(m_bits + y * m_bytesPerLine); }
    const QRgb *row(int y) const { return reinterpret_cast<const QRgb *>(m_bits + y * m_bytesPerLine); }
    void adopt(QImage image);
    // Takes a buffer of the surface's own before the first write. Throws std::bad_alloc,
    // with the surface still reading its shared pixels, when the copy cannot be made:
    // nothing may ever write through a buffer that is not there.
    void detach();

    QImage m_image;
    uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    mutable bool m_shared = false;
};

// The two pixel calls the swirl and the preview are written with.
inline ColourValue GetPixel(const Surface &hDC, int x, int y)
{
    return hDC.pixel(x, y);
}
inline void SetPixelV(Surface &hDC, int x, int y, ColourValue colour)
{
    hDC.setPixel(x, y, colour);
}
