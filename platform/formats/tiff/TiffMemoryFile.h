// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <tiffio.h>

// A TIFF opened with libtiff over bytes in memory, never over a file: reading sees
// exactly the bytes given, writing grows a buffer. libtiff's messages never reach
// standard error; an error that came from a failed allocation is remembered, so that a
// good file that ran out of memory is not called damaged.
class TiffMemoryFile
{
public:
    // Reading; tiff() is null when libtiff cannot make sense of the header and first
    // directory.
    explicit TiffMemoryFile(const QByteArray &bytes);
    // Writing a new file in the given byte order, as BigTIFF or classic TIFF.
    TiffMemoryFile(bool bigTiff, bool bigEndian);
    ~TiffMemoryFile();
    TiffMemoryFile(const TiffMemoryFile &) = delete;
    TiffMemoryFile &operator=(const TiffMemoryFile &) = delete;

    TIFF *tiff() const { return m_tiff; }
    bool ranOutOfMemory() const { return m_ranOutOfMemory; }
    // libjpeg, inside libtiff's JPEG codec, decodes data that ends early or is corrupt by
    // filling in and only warning: the warning is the one sign that the picture is not whole.
    bool sawFilledInJpegData() const { return m_sawFilledInJpegData; }

    // Writes what is pending and gives the file's bytes; empty when that failed.
    QByteArray finish();

    struct Stream
    {
        QByteArray bytes;
        qint64 position = 0;
        bool writable = false;
        bool ranOutOfMemory = false;
    };

private:
    void open(const char *mode);
    static int noteError(TIFF *, void *self, const char *module, const char *format, va_list);
    static int noteWarning(TIFF *, void *self, const char *module, const char *format, va_list);

    Stream m_stream;
    TIFF *m_tiff = nullptr;
    bool m_ranOutOfMemory = false;
    bool m_sawFilledInJpegData = false;
};
