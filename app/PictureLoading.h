// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"
#include "ThreadGroup.h"

#include <QString>

#include <exception>

// The picture read and decoded on a worker thread from the moment this is made, while
// the caller goes on with its own start-up: start-up waits for the slower of the two,
// not both one after the other. Where no thread can be started the picture is read in
// take().
class PictureLoading
{
public:
    explicit PictureLoading(QString path, ThreadStarter starter = {});
    PictureLoading(const PictureLoading &) = delete;
    PictureLoading &operator=(const PictureLoading &) = delete;

    const QString &path() const { return m_path; }
    // Waits for the picture; throws what LoadPicture throws. Once only.
    Picture take();

private:
    void load();

    const QString m_path;
    Picture m_picture;
    std::exception_ptr m_failure;
    bool m_loadedAhead = false;
    ThreadGroup m_worker; // last: joined before anything it uses goes
};
