/*
 * Encodes the whole picture in memory before the file at path is touched, so a failed encoding
 * leaves the old file as it was, then hands the finished bytes to the atomic replacement with the
 * stamp taken at reading.
 */
#include "PictureFile.h"

#include "AtomicReplace.h"
#include "PictureCodec.h"
#include "PictureMessages.h"
#include "RuntimeError.h"

#include <new>

QByteArray encodePicture(const Picture &picture, const QString &path)
{
    try {
        return codecFor(picture.kind.fileFormat).encode(picture);
    } catch (const EncodeFailure &failure) {
        throw cannotSave(path, failure.reason());
    } catch (const std::bad_alloc &) {
        throw cannotSave(path, QStringLiteral("there is not enough memory to save it"));
    }
}

void SavePicture(const Picture &picture, const QString &path, const std::function<void()> &encoded)
{
    const QByteArray bytes = encodePicture(picture, path);
    if (encoded)
        encoded();
    // An empty reason means the file was replaced.
    if (const QString reason = replaceFileAtomically(path, bytes, picture.kind.readFrom); !reason.isEmpty())
        throw cannotSave(path, reason);
}
