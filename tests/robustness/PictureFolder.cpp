// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFolder.h"

#include "ProgramCopy.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t NobodyId = 65534;

bool writeWhole(const QByteArray &path, const QByteArray &contents)
{
    // Through the system call, so that a name that is not UTF-8 stays exactly that name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(fd) == 0 && written;
}

} // namespace

PictureFolder::PictureFolder(const QByteArray &fileName, const QByteArray &contents, Owner owner,
                             const QString &tmpfsOptions)
    : m_folder(m_top.filePath(QStringLiteral("pictures")))
    , m_fileName(fileName)
    , m_originalBytes(contents)
    , m_program(QStringLiteral(VORLIX_PROGRAM))
{
    if (!m_top.isValid() || !QDir().mkdir(m_folder))
        return;
    if (!tmpfsOptions.isEmpty()) {
        m_mount = std::make_unique<ScratchMount>(m_folder, tmpfsOptions);
        if (!m_mount->mounted())
            return;
    }
    if (owner == Owner::Nobody) {
        // Root's temporary folder is closed to others; the build folder may be too.
        ::chmod(QFile::encodeName(m_top.path()).constData(), 0755);
        const ProgramCopy copy(m_top.path());
        m_program = copy.program();
        if (!copy.ready() || ::chown(QFile::encodeName(m_folder).constData(), NobodyId, NobodyId) != 0)
            return;
    }
    if (!writeWhole(pathBytes(), contents))
        return;
    m_ready = owner == Owner::Caller || ::chown(pathBytes().constData(), NobodyId, NobodyId) == 0;
}

PictureFolder::~PictureFolder()
{
    // By its bytes: the folder's own removal goes through text, which a name that is
    // not UTF-8 does not survive.
    ::unlink(pathBytes().constData());
}

bool PictureFolder::exists() const
{
    struct stat status{};
    return ::lstat(pathBytes().constData(), &status) == 0;
}

QByteArray PictureFolder::bytes() const
{
    QByteArray contents;
    const int fd = ::open(pathBytes().constData(), O_RDONLY);
    if (fd < 0)
        return contents;
    char block[1 << 16];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        contents.append(block, got);
    ::close(fd);
    return contents;
}

QStringList PictureFolder::leftovers() const
{
    QStringList names = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QFile::decodeName(m_fileName));
    return names;
}

void PictureFolder::restore() const
{
    ::unlink(pathBytes().constData());
    writeWhole(pathBytes(), m_originalBytes);
}
