// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

// A picture that describes the photo pixel by pixel (a gain map, a depth map) has no
// more pixels than it, and all of them together no more than twice it: what claims
// more is not read, so that a small file cannot make its reader take much more memory
// than the photo alone would.
class AuxiliaryPixelBudget
{
public:
    explicit AuxiliaryPixelBudget(QSize photo);

    // Whether a picture of the declared size may still be read.
    bool admits(QSize declared) const;
    // A picture that was read takes its pixels from what is left.
    void take(QSize read);

private:
    qint64 m_photoPixels = 0;
    qint64 m_pixelsLeft = 0;
};
