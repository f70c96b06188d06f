// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Fixture pictures made in the test, as the bytes of a file.

// The picture encoded by Qt's own writer for format ("png", "bmp", "jpeg", "tiff", "webp").
QByteArray encodedAs(const QImage &picture, const char *format, int quality = -1);

// A GIF of one frame per entry of frames (each an Indexed8 picture of at most 128
// colours, sharing the first frame's palette), written by hand: Qt cannot write GIF.
QByteArray gifOf(const QList<QImage> &frames);

// The JPEG with an Exif segment carrying the given orientation inserted after its start.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation);

// The JPEG with the middle half of its entropy-coded data removed, end marker kept.
QByteArray withEntropyDataHollowed(const QByteArray &jpeg);

// An Indexed8 picture whose palette has one distinct colour per entry, alpha included
// when withAlpha, and in which neighbouring pixels use different entries.
QImage palettePicture(int width, int height, int colours, bool withAlpha);

// A grey picture with many distinct levels.
QImage greyPicture(int width, int height);

// A 1-bit picture with a black and white palette and a pattern that shows any moved pixel.
QImage oneBitPicture(int width, int height);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
