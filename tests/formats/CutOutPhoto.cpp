// SPDX-License-Identifier: GPL-3.0-or-later
#include "CutOutPhoto.h"

#include "PhotoLikePicture.h"

#include <cmath>

// Makes a picture with a soft transparent edge from a generated photo, and flattens pictures onto
// black so that they can be compared by what shows.
QImage cutOutPhoto(QSize size)
{
    QImage picture = photoLikePicture(size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
    const double cx = size.width() / 2.0, cy = size.height() / 2.0;
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const double dx = (x - cx) / (cx - 20), dy = (y - cy) / (cy - 20), r = std::sqrt(dx * dx + dy * dy);
            // Alpha falls from 255 at r = 0.9 through 127 at r = 1 to 0 at r = 1.1.
            const int alpha = qBound(0, int((1.1 - r) * 255 / 0.2), 255);
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha);
        }
    }
    return picture;
}

QImage shownOverBlack(const QImage &picture)
{
    QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const int a = qAlpha(row[x]);
            // Multiplying first keeps the integer division useful: 200 at alpha 128 gives 25600 /
            // 255 = 100. Alpha 0 gives black.
            row[x] = qRgb(qRed(row[x]) * a / 255, qGreen(row[x]) * a / 255, qBlue(row[x]) * a / 255);
        }
    }
    return shown;
}
