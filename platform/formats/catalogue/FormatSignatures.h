// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>

// What is known of each readable format without its codec: enough to pick the one
// codec a file needs, to refuse every other file, and to name the formats, while the
// codecs' libraries stay unloaded. The codecs answer from the same entries.
struct FormatSignature
{
    PictureFormat format;
    // The format's name in messages: "PNG", "JPEG XL".
    const char *name;
    // The module's own part of its file name: "png" for vorlix-codec-png.so.
    const char *module;
    // Whether head, the file's first bytes, carries the format's signature. Decided by
    // the bytes alone: the file name plays no part.
    bool (*recognises)(const QByteArray &head);
    // Whether head is too short to carry the signature, but begins as it does: the
    // start of a file of this format that was cut short, not another kind of file.
    bool (*startsCutShort)(const QByteArray &head);

    QString shownName() const { return QString::fromLatin1(name); }
};

// Every readable format, in the order files are tried against them.
std::span<const FormatSignature> formatSignatures();

// The entry of a readable format (not Unknown).
const FormatSignature &signatureOf(PictureFormat format);

// The signatures the codecs also write and read past.
inline constexpr QByteArrayView PngSignature("\x89PNG\r\n\x1a\n", 8);
// JPEG XL's container begins with this box, as the format fixes it; a bare codestream
// with its two bytes.
inline constexpr QByteArrayView JxlContainerSignature{"\0\0\0\x0CJXL \r\n\x87\n", 12};
inline constexpr QByteArrayView JxlCodestreamSignature{"\xFF\x0A", 2};

// The sizes of the BMP information headers: the second half of the format's signature,
// and the headers its decoder knows how to read.
bool isKnownBmpHeaderSize(quint32 size);
