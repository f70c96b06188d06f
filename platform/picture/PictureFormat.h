#pragma once
#include <QByteArray>

// The formats whose decoders may run on a user's file; everything else is refused unread.
enum class PictureFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, WebP };

// Decided by the file's first bytes only; the file name plays no part.
PictureFormat sniffPictureFormat(const QByteArray &data);

// True for a file too short to show its format whose bytes begin as one of the
// formats above does: the start of a picture that was cut short, not another kind of file.
bool isCutBeforeItsFormatShows(const QByteArray &data);

// The name Qt's image readers and writers know the format by: "bmp", "png", "jpeg", "gif", "tiff", "webp" (empty for Unknown).
QByteArray qtFormatName(PictureFormat format);
