// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLoading.h"

#include "PictureFile.h"

// Hands a picture and any failure over to take(): load() runs on the worker or inside take(), and
// the join comes before its results are read.
PictureLoading::PictureLoading(QString path, ThreadStarter starter)
    : m_path(std::move(path))
    , m_worker(std::move(starter))
{
    m_loadedAhead = m_worker.start([this] { load(); });
}

void PictureLoading::load()
{
    try {
        m_picture = LoadPicture(m_path);
    } catch (...) {
        // Kept so that take() throws it on the caller's thread.
        m_failure = std::current_exception();
    }
}

Picture PictureLoading::take()
{
    if (m_loadedAhead)
        m_worker.join();
    else
        load();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_picture);
}
