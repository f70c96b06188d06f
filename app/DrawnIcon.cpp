// SPDX-License-Identifier: GPL-3.0-or-later
#include "DrawnIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSysInfo>

#include <png.h>

namespace {

// QImage::Format_ARGB32 as this machine lays out its bytes.
constexpr auto ArgbInMemory = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Read with libpng itself, not through Qt's readers: before its first picture Qt looks
// through every image and icon plug-in installed, which takes longer than the
// dialog's first paint may.
QImage readPng(const QByteArray &bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return {};
    png.format = ArgbInMemory;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    // One byte a component: the row's stride in components is its length in bytes.
    if (image.isNull()
        || !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

} // namespace

QIcon drawnIcon()
{
    QIcon icon;
    const QDir drawn(QStringLiteral(":/icons"));
    for (const QString &name : drawn.entryList(QDir::Files)) {
        QFile file(drawn.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (const QImage image = readPng(file.readAll()); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
