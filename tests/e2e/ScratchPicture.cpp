// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchPicture.h"

#include "PixelCompare.h"

#include <QFile>

#include <stdexcept>

#include <sys/stat.h>

// Writes a generated picture into its own temporary folder and records the file's bytes and inode
// straight after saving. Later calls to bytes(), decoded() and inode() look at the disk again, so
// a test can compare them with that record.
ScratchPicture::ScratchPicture(int width, int height, const QString &fileName)
    : m_path(m_folder.filePath(fileName))
    , m_original(distinctPicture(width, height))
{
    if (!m_folder.isValid() || !m_original.save(m_path, "PNG"))
        throw std::runtime_error("cannot write the picture " + m_path.toStdString());
    m_originalBytes = bytes();
    m_originalInode = inode();
}

QByteArray ScratchPicture::bytes() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read back " + m_path.toStdString());
    return file.readAll();
}

QImage ScratchPicture::decoded() const
{
    // Gives a null image, not an exception, when the file cannot be decoded.
    return QImage(m_path);
}

quint64 ScratchPicture::inode() const
{
    struct stat status{};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        throw std::runtime_error("cannot stat " + m_path.toStdString());
    return status.st_ino;
}
