// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

// A shared lock on the picture, as another program reading it would hold. The save
// waits for it before its rename, for two seconds at most before it gives the save up:
// a row holds it to keep the program in its job while it looks or sends something.
class PictureLock
{
public:
    explicit PictureLock(const QByteArray &path)
        : m_descriptor(::open(path.constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_descriptor < 0 || ::flock(m_descriptor, LOCK_SH) != 0) {
            release();
            throw std::runtime_error("cannot lock the picture");
        }
    }
    ~PictureLock() { release(); }
    PictureLock(const PictureLock &) = delete;
    PictureLock &operator=(const PictureLock &) = delete;

    void release()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }
    // The descriptor, for the caller to close once the program has ended.
    int handedOver()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }

private:
    int m_descriptor;
};
