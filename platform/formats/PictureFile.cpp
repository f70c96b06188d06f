// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFile.h"

#include "AtomicReplace.h"
#include "CodecSupply.h"
#include "FormatSignatures.h"
#include "PictureCodecs.h"
#include "PictureMessages.h"
#include "WholeFile.h"

#include <new>

namespace {

const QString Damaged = QStringLiteral("the file is damaged or cut short");
const QString NotEnoughMemory = QStringLiteral("there is not enough memory to open it");

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw cannotRead(path, reason);
}

// A module that is not there or not sound is the installation's fault, not the file's:
// the reason names the module, so that it can be put right.
QString reasonFor(const CodecUnavailable &unavailable, PictureFormat format)
{
    const QString reader = QStringLiteral("Vorlix's %1 codec").arg(signatureOf(format).shownName());
    if (unavailable.missing())
        return QStringLiteral("%1 is not installed (%2 is missing)").arg(reader, unavailable.module());
    return QStringLiteral("%1 cannot be loaded (%2: %3)").arg(reader, unavailable.module(), unavailable.loaderSays());
}

const PictureCodec &readableCodec(const QString &path, const QByteArray &data)
{
    const PictureFormat format = sniffPictureFormat(data);
    if (format == PictureFormat::Unknown && isCutBeforeItsFormatShows(data))
        refuse(path, Damaged);
    if (format == PictureFormat::Unknown)
        refuse(path, QStringLiteral("it is not a picture in a format Vorlix reads (%1)").arg(readableFormatNames()));
    try {
        return codecFor(format);
    } catch (const CodecUnavailable &unavailable) {
        refuse(path, reasonFor(unavailable, format));
    } catch (const std::bad_alloc &) {
        refuse(path, NotEnoughMemory);
    }
}

QString tooLarge(QSize size)
{
    const QString limits = QStringLiteral("Vorlix takes at most %1 megapixels and %2 pixels a side")
                               .arg(MaxPicturePixels / 1'000'000)
                               .arg(MaxPictureSide);
    // A library that refuses a size may not say which.
    if (!size.isValid())
        return QStringLiteral("the picture is too large (%1)").arg(limits);
    return QStringLiteral("the picture is too large (%1 x %2 pixels; %3)")
        .arg(size.width())
        .arg(size.height())
        .arg(limits);
}

QString reasonFor(const DecodeFailure &failure, const PictureCodec &codec)
{
    switch (failure.problem()) {
    case DecodeProblem::Damaged:
        return Damaged;
    case DecodeProblem::UnsupportedVariant:
        return QStringLiteral("it is a kind of %1 that Vorlix cannot read").arg(codec.name());
    case DecodeProblem::SeveralPictures:
        return failure.pictureCount() > 1 ? QStringLiteral("it holds %1 pictures (an animation or several pages); "
                                                           "Vorlix swirls single pictures only")
                                                .arg(failure.pictureCount())
                                          : QStringLiteral("it holds several pictures (an animation or several pages); "
                                                           "Vorlix swirls single pictures only");
    case DecodeProblem::TooLarge:
        return tooLarge(failure.declaredSize());
    case DecodeProblem::OutOfMemory:
        break;
    }
    return NotEnoughMemory;
}

} // namespace

Picture LoadPicture(const QString &path)
{
    // Stamped from the descriptor read, so that the save compares with that very file
    // and a change even during the read shows.
    FileStamp stamp;
    QByteArray contents;
    if (const QString reason = readWholeFile(path, contents, stamp); !reason.isEmpty())
        throw reason == NoSuchFile ? cannotRead(path, reason).withUsageHint() : cannotRead(path, reason);
    Picture picture = decodePicture(contents, path);
    picture.kind.readFrom = stamp;
    return picture;
}

Picture decodePicture(const QByteArray &data, const QString &path)
{
    const PictureCodec &codec = readableCodec(path, data);
    Picture picture;
    try {
        picture = codec.decode(data);
    } catch (const DecodeFailure &failure) {
        refuse(path, reasonFor(failure, codec));
    } catch (const std::bad_alloc &) {
        refuse(path, reasonFor(DecodeFailure(DecodeProblem::OutOfMemory), codec));
    } catch (const std::exception &) {
        // A container sized from the file's own numbers, refused by the library.
        refuse(path, Damaged);
    } catch (...) {
        // An exception of a library's own type: the one library known to throw such,
        // exiv2's XMP toolkit, throws it when memory runs out.
        refuse(path, NotEnoughMemory);
    }
    return picture;
}

namespace {

// An encoder's failure, in the words the user reads.
template<class Encode> auto saidAsCannotSave(const QString &path, Encode encode)
{
    try {
        return encode();
    } catch (const EncodeFailure &failure) {
        throw cannotSave(path, failure.reason());
    } catch (...) {
        // Out of memory, whatever a library calls it: std::bad_alloc, a size too large
        // for a container, or an exception of its own type (giving up for want of memory
        // is the one failure a library's encoder has on good pixels).
        throw cannotSave(path, QStringLiteral("there is not enough memory to save it"));
    }
}

} // namespace

QByteArray encodePicture(const Picture &picture, const QString &path)
{
    return saidAsCannotSave(path, [&] { return codecFor(picture.kind.fileFormat).encode(picture); });
}

void SavePicture(Picture picture, const QString &path, const std::function<void()> &encoded, OldContents old)
{
    const PictureCodec &codec = codecFor(picture.kind.fileFormat);
    const QString reason = saidAsCannotSave(path, [&] {
        return replaceFileAtomically(
            path,
            [&](ByteSink &file) {
                codec.encode(std::move(picture), file);
                if (encoded)
                    encoded();
            },
            picture.kind.readFrom, old);
    });
    if (!reason.isEmpty())
        throw cannotSave(path, reason);
}
