// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Where an encoder puts a file's bytes, in order, as it makes them: a file being
// written or a buffer in memory. append() throws whatever stops the destination taking
// more (std::bad_alloc for memory; the file's own failure for a file), which ends the
// encode there.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    virtual void append(const char *data, qsizetype size) = 0;
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
};
