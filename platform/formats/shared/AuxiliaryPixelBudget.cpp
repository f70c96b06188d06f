// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuxiliaryPixelBudget.h"

namespace {

// Counts pixels in 64 bits, so that width times height cannot overflow an int. Asking admits
// reserves nothing: the shared allowance shrinks only when take is called after a read.
qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

AuxiliaryPixelBudget::AuxiliaryPixelBudget(QSize photo)
    : m_photoPixels(pixelsOf(photo))
    , m_pixelsLeft(2 * m_photoPixels)
{ }

bool AuxiliaryPixelBudget::admits(QSize declared) const
{
    const qint64 pixels = pixelsOf(declared);
    return pixels <= m_photoPixels && pixels <= m_pixelsLeft;
}

void AuxiliaryPixelBudget::take(QSize read)
{
    m_pixelsLeft -= pixelsOf(read);
}
