// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureCodec.h"

// Throws unless the size is non-empty and within both limits: 20000 by 15000 has allowed sides but
// 300'000'000 pixels.
void checkDeclaredSize(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        throw DecodeFailure(DecodeProblem::Damaged);
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64(size.width()) * size.height() > MaxPicturePixels)
        throw DecodeFailure(DecodeProblem::TooLarge, size);
}
