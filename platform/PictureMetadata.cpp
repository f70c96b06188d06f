#include "PictureMetadata.h"

#include <QTransform>

int exifOrientation(const QByteArray &exif)
{
    Q_UNUSED(exif);
    return 1;
}

QByteArray exifForResult(const QByteArray &exif, QSize size)
{
    Q_UNUSED(size);
    return exif;
}

QByteArray xmpForResult(const QByteArray &xmp)
{
    return xmp;
}

QImage turnedUpright(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    // The two diagonal mirrors are a quarter turn and a mirror: Qt turns by quarters
    // exactly in every format, while a general transform paints, which rounds 16-bit
    // pixels through premultiplied alpha and turns 16-bit grey into colour.
    case 5: // mirrored across the top-left to bottom-right diagonal
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // mirrored across the other diagonal
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}
