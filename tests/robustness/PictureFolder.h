// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScratchMount.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A folder holding one user's picture file, for a row to start the program on, break
// at some moment, and then look at: its bytes, and whatever else was left beside it.
// The folder may be a small disk of its own, and may belong to the user nobody; it
// then sits where nobody can reach it, beside a copy of the program nobody can run.
class PictureFolder
{
public:
    enum class Owner { Caller, Nobody };

    // tmpfsOptions, when given, mount a tmpfs over the folder first (root only: check
    // ready()). fileName may hold any bytes but a slash.
    PictureFolder(const QByteArray &fileName, const QByteArray &contents, Owner owner = Owner::Caller,
                  const QString &tmpfsOptions = {});
    ~PictureFolder();
    PictureFolder(const PictureFolder &) = delete;
    PictureFolder &operator=(const PictureFolder &) = delete;

    bool ready() const { return m_ready; }
    QString folder() const { return m_folder; }
    QString path() const { return m_folder + QLatin1Char('/') + QFile::decodeName(m_fileName); }
    QByteArray pathBytes() const { return QFile::encodeName(m_folder) + '/' + m_fileName; }
    const QByteArray &originalBytes() const { return m_originalBytes; }
    ScratchMount *mount() const { return m_mount.get(); }
    // The program, where this folder's owner can run it.
    QString program() const { return m_program; }

    bool exists() const;
    // The file's bytes now; empty when there is no such file.
    QByteArray bytes() const;
    // The names in the folder other than the picture's, temporary files among them.
    QStringList leftovers() const;

    // Writes the file again, as a new file with the original bytes.
    void restore() const;

private:
    QTemporaryDir m_top;
    std::unique_ptr<ScratchMount> m_mount;
    QString m_folder;
    QByteArray m_fileName;
    QByteArray m_originalBytes;
    QString m_program;
    bool m_ready = false;
};
