#pragma once

#include "PictureCodec.h"

// A format read and written through Qt's own image plugins, with the checks Qt leaves
// out: the size before decoding, a structural walk for files that end early, and the
// frame count.
class QtPictureCodec : public PictureCodec
{
public:
    explicit QtPictureCodec(PictureFormat format)
        : m_format(format)
    {
    }

    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;

private:
    PictureFormat m_format;
};
