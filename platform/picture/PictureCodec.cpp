// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureCodec.h"

namespace {

// Collects what an encoder appends into a QByteArray owned elsewhere, which must outlive the sink.
class ByteArraySink : public ByteSink
{
public:
    explicit ByteArraySink(QByteArray &bytes)
        : m_bytes(bytes)
    { }
    void append(const char *data, qsizetype size) override { m_bytes.append(data, size); }

private:
    QByteArray &m_bytes;
};

} // namespace

void checkDeclaredSize(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        throw DecodeFailure(DecodeProblem::Damaged);
    // Both limits are needed: 32767 by 32767 passes the side test, but its 1,073,676,289 pixels
    // exceed the 250,000,000 allowed.
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64(size.width()) * size.height() > MaxPicturePixels)
        throw DecodeFailure(DecodeProblem::TooLarge, size);
}

QByteArray PictureCodec::encode(const Picture &picture) const
{
    QByteArray file;
    ByteArraySink sink(file);
    // The codec gets a copy that shares its pixels with the caller's picture, so letting go of
    // them frees nothing here.
    encode(picture, sink);
    return file;
}
