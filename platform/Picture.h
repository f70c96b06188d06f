#pragma once

#include "PictureFormat.h"

#include <QImage>
#include <QList>

// What a picture was when it was read, so that the result is written back as the
// same kind of file: palette pictures with their palette, grey ones as grey.
struct PictureKind
{
    PictureFormat fileFormat = PictureFormat::Png;
    QImage::Format pixelFormat = QImage::Format_RGB32;
    QList<QRgb> colourTable;
};

struct Picture
{
    QImage image;
    PictureKind kind;
};
