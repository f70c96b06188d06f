// SPDX-License-Identifier: GPL-3.0-or-later
#include "TiffMemoryFile.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

using Stream = TiffMemoryFile::Stream;

// Lets libtiff read and write a byte array as if it were a file. libtiff gets a pointer to the
// Stream as its handle and calls back into the functions here, which move a shared position
// through the bytes. Messages go to the object that opened the TIFF, where failed allocations and
// filled-in JPEG data are noted as flags. When writing, finish() has to be called to get the
// bytes, and it ends the use of the TIFF handle.
Stream &streamOf(thandle_t handle)
{
    return *static_cast<Stream *>(handle);
}

tmsize_t readBytes(thandle_t handle, void *buffer, tmsize_t size)
{
    Stream &stream = streamOf(handle);
    // A position beyond the end is legal after a seek and reads as end of file, 0 bytes; a
    // negative size is an error. The test also keeps the subtraction below from going negative.
    if (size < 0 || stream.position < 0 || stream.position > stream.bytes.size())
        return size < 0 ? -1 : 0;
    const qint64 count = std::min<qint64>(size, stream.bytes.size() - stream.position);
    std::memcpy(buffer, stream.bytes.constData() + stream.position, size_t(count));
    stream.position += count;
    return tmsize_t(count);
}

tmsize_t writeBytes(thandle_t handle, void *buffer, tmsize_t size)
{
    Stream &stream = streamOf(handle);
    // The last test keeps position + size from overflowing. With 50 bytes held, writing 20 at
    // position 100 grows the buffer to 120 and zeroes bytes 50 to 99.
    if (!stream.writable || size < 0 || stream.position > std::numeric_limits<qsizetype>::max() - size)
        return -1;
    try {
        // Writing past the end (after a seek there) leaves zeros in between, as a file does.
        const qint64 end = stream.position + size;
        if (end > stream.bytes.size())
            stream.bytes.resize(qsizetype(end), '\0');
    } catch (const std::bad_alloc &) {
        // The exception must not travel through libtiff's C code, so it becomes a failed write
        // plus a flag that noteError() and finish() look at.
        stream.ranOutOfMemory = true;
        return -1;
    }
    std::memcpy(stream.bytes.data() + stream.position, buffer, size_t(size));
    stream.position += size;
    return size;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    Stream &stream = streamOf(handle);
    constexpr toff_t failed = toff_t(-1);
    constexpr toff_t largest = toff_t(std::numeric_limits<qint64>::max() / 2);
    qint64 base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = stream.position;
        break;
    case SEEK_END:
        base = stream.bytes.size();
        break;
    default:
        return failed;
    }
    // Offsets come from the file itself: anything beyond what a buffer could ever hold fails.
    if (offset > largest)
        return failed;
    // The position may land past the end without growing the buffer; the next write does that.
    // toff_t is unsigned, so a negative offset arrives as a huge number and has already failed
    // above.
    stream.position = base + qint64(offset);
    return toff_t(stream.position);
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(streamOf(handle).bytes.size());
}

// Returning 0 says that mapping is not available, which makes libtiff fetch its data through
// readBytes().
int mapNothing(thandle_t, void **, toff_t *)
{
    return 0;
}

void unmapNothing(thandle_t, void *, toff_t)
{ }

// Messages libtiff gives without a file at hand would go to the process-wide handlers,
// which print to standard error by default.
void silenceProcessWideHandlers()
{
    // The handlers are shared by the whole process, so they are set once, even if several threads
    // open their first TIFF together.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

bool speaksOfMemory(const char *message)
{
    // libtiff reports failed allocations only as text, so the wording decides. The search minds
    // case, hence both spellings of memory.
    for (const char *word : {"memory", "Memory", "allocate", "No space"}) {
        if (std::strstr(message, word))
            return true;
    }
    return false;
}

} // namespace

TiffMemoryFile::TiffMemoryFile(const QByteArray &bytes)
{
    m_stream.bytes = bytes;
    // 'c': the strips as the file has them, so that the rows per strip can be written back.
    open("rc");
}

TiffMemoryFile::TiffMemoryFile(bool bigTiff, bool bigEndian)
{
    // Set before open(), because libtiff may write the header while opening. In the mode, b and l
    // choose big or little endian and 8 chooses BigTIFF.
    m_stream.writable = true;
    open(bigTiff ? (bigEndian ? "wb8" : "wl8") : (bigEndian ? "wb" : "wl"));
}

TiffMemoryFile::~TiffMemoryFile()
{
    // Reached with a handle only when finish() was not called. m_stream still exists here, so
    // callbacks made during the cleanup have a valid target.
    if (m_tiff)
        TIFFCleanup(m_tiff);
}

void TiffMemoryFile::open(const char *mode)
{
    silenceProcessWideHandlers();
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        throw std::bad_alloc();
    // libtiff keeps both this and the address of m_stream, so the object has to stay where it is
    // while the TIFF is open.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffMemoryFile::noteError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffMemoryFile::noteWarning, this);
    m_tiff = TIFFClientOpenExt("picture", mode, &m_stream, readBytes, writeBytes, seekTo, closeNothing, sizeOf,
                               mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
}

QByteArray TiffMemoryFile::finish()
{
    if (!m_tiff)
        return {};
    TIFF *tiff = m_tiff;
    // Cleared first so that the destructor does not release the same handle again.
    m_tiff = nullptr;
    // TIFFClose returns nothing, so the flush is done separately to learn whether the writing
    // succeeded. The bytes are taken after the close, which may still write.
    const bool flushed = TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    if (m_stream.ranOutOfMemory)
        m_ranOutOfMemory = true;
    if (!flushed || m_ranOutOfMemory)
        return {};
    return m_stream.bytes;
}

int TiffMemoryFile::noteError(TIFF *, void *self, const char *, const char *format, va_list arguments)
{
    auto *file = static_cast<TiffMemoryFile *>(self);
    char message[256];
    // The arguments may hold the telling words, so the message is formatted before the search.
    // Longer text is cut at 255 characters.
    std::vsnprintf(message, sizeof message, format, arguments);
    if (speaksOfMemory(message) || file->m_stream.ranOutOfMemory)
        file->m_ranOutOfMemory = true;
    return 1; // handled: nothing is printed
}

int TiffMemoryFile::noteWarning(TIFF *, void *self, const char *module, const char *, va_list)
{
    // Other warnings (unknown tags, unsorted directories) leave the pixels whole.
    if (module && std::strcmp(module, "JPEGLib") == 0)
        static_cast<TiffMemoryFile *>(self)->m_sawFilledInJpegData = true;
    return 1;
}
