// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

// A generated picture saved as a PNG file in a folder of its own, with what the file
// held when it was written, to compare with what the program leaves behind.
class ScratchPicture
{
public:
    // fileName may hold spaces or other characters a shell would treat specially.
    ScratchPicture(int width, int height, const QString &fileName = QStringLiteral("picture.png"));

    QString folder() const { return m_folder.path(); }
    QString path() const { return m_path; }
    const QImage &original() const { return m_original; }
    const QByteArray &originalBytes() const { return m_originalBytes; }
    quint64 originalInode() const { return m_originalInode; }

    QByteArray bytes() const;
    QImage decoded() const;
    // Changes when the file is replaced rather than written in place.
    quint64 inode() const;

private:
    QTemporaryDir m_folder;
    QString m_path;
    QImage m_original;
    QByteArray m_originalBytes;
    quint64 m_originalInode = 0;
};
