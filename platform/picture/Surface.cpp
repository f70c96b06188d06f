// SPDX-License-Identifier: GPL-3.0-or-later
#include "Surface.h"

#include <QPainter>

#include <new>

Surface::Surface(QImage picture)
{
    const QImage::Format working = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    adopt(std::move(picture).convertToFormat(working));
}

Surface::Surface(const Surface &other)
{
    *this = other;
}

Surface &Surface::operator=(const Surface &other)
{
    if (this == &other)
        return *this;
    // image() marks other as shared too, so whichever side is written first goes through detach()
    // and leaves the other's pixels alone. Until then m_bits points into the common buffer.
    m_image = other.image();
    m_bits = other.m_bits;
    m_bytesPerLine = other.m_bytesPerLine;
    m_width = other.m_width;
    m_height = other.m_height;
    m_hasAlpha = other.m_hasAlpha;
    m_shared = true;
    return *this;
}

void Surface::resize(int width, int height, QRgb fill)
{
    QImage resized(width, height, m_hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A size with no area also gives a null image and passes as an empty surface; only a positive
    // size without an image counts as lack of memory.
    if (resized.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    resized.fill(fill);
    if (!m_image.isNull()) {
        QPainter painter(&resized);
        // Source replaces the fill, alpha included; the default mode would blend translucent
        // pixels with it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_image);
    }
    adopt(std::move(resized));
}

void Surface::detach()
{
    // When the other holder has already let go, no copy is made: m_bits is refreshed and the flag
    // cleared.
    if (!m_image.isNull() && !m_image.isDetached()) {
        // QImage answers a failed copy with a null image, not an exception.
        QImage own = m_image.copy();
        if (own.isNull())
            throw std::bad_alloc();
        m_image = std::move(own);
    }
    uchar *bits = m_image.isNull() ? nullptr : m_image.bits();
    if (bits == nullptr && m_width > 0 && m_height > 0)
        throw std::bad_alloc();
    m_bits = bits;
    m_shared = false;
}

void Surface::adopt(QImage image)
{
    if (image.isNull() && !image.size().isEmpty())
        throw std::bad_alloc();
    m_image = std::move(image);
    m_hasAlpha = m_image.format() == QImage::Format_ARGB32;
    m_width = m_image.width();
    m_height = m_image.height();
    m_bytesPerLine = m_image.bytesPerLine();
    // Comes last: detach() reads the size fields to tell an empty surface from a failed buffer,
    // and sets m_bits.
    detach();
}
