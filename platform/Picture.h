#pragma once

#include "FileStamp.h"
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
    // The file as it was read; empty for a picture decoded from memory.
    FileStamp readFrom;
};

struct Picture
{
    QImage image;
    PictureKind kind;
};
