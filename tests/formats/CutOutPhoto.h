// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

// A photo cut out as an ellipse with a soft edge; outside it nothing shows, but the
// photo's own colours are still there under the transparent pixels.
QImage cutOutPhoto(QSize size);

// What a viewer shows of the picture over black: colours under transparent pixels,
// which lossy files need not keep, play no part.
QImage shownOverBlack(const QImage &picture);
