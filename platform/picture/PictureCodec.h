// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteSink.h"
#include "Picture.h"

#include <QSize>
#include <QString>

#include <exception>

// Why a decoder could not give a picture. LoadPicture turns it into the sentence the
// user reads, so a decoder says what it found, never how to word it.
enum class DecodeProblem {
    Damaged, // the file's structure is broken or it ends early
    UnsupportedVariant, // a valid file of a kind of the format that Vorlix cannot read
    SeveralPictures, // an animation or several pages: the frames after the first would be lost
    TooLarge, // the header declares more pixels than Vorlix takes
    OutOfMemory, // a good file, but there was not enough memory to decode it
};

class DecodeFailure : public std::exception
{
public:
    explicit DecodeFailure(DecodeProblem problem, QSize declaredSize = {}, int pictureCount = 0)
        : m_problem(problem)
        , m_declaredSize(declaredSize)
        , m_pictureCount(pictureCount)
    { }

    DecodeProblem problem() const { return m_problem; }
    // For TooLarge: the size the header declares.
    QSize declaredSize() const { return m_declaredSize; }
    // For SeveralPictures: how many the file holds, when known (0 otherwise).
    int pictureCount() const { return m_pictureCount; }
    const char *what() const noexcept override { return "picture decode failure"; }

private:
    DecodeProblem m_problem;
    QSize m_declaredSize;
    int m_pictureCount;
};

// Thrown by an encoder that cannot write the picture; reason is plain words for the user.
class EncodeFailure : public std::exception
{
public:
    explicit EncodeFailure(QString reason)
        : m_reason(std::move(reason))
    { }
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return "picture encode failure"; }

private:
    QString m_reason;
};

// The limits a picture must keep to: its flag map, its two copies and their arithmetic
// all stay in range and within a desktop's memory.
inline constexpr int MaxPictureSide = 32767;
inline constexpr qint64 MaxPicturePixels = 250'000'000;

// Throws DecodeFailure (Damaged for an empty or negative size, TooLarge beyond the
// limits above). Decoders call it with the header's size before allocating pixels.
void checkDeclaredSize(QSize size);

// One picture format: reads a whole file into a Picture and writes a Picture back as
// the variant of the format it was read as. Which files are its is decided beforehand,
// from their first bytes, by the format's signature: only the codec of that format ever
// sees the rest of the user's bytes.
class PictureCodec
{
public:
    virtual ~PictureCodec() = default;

    virtual PictureFormat format() const = 0;
    // The format's name in messages: "PNG", "WebP".
    virtual QString name() const = 0;

    // Throws DecodeFailure. Sets picture.kind.fileFormat and its variant; the caller
    // fills in the file stamp. Whatever the writer needs of the file beyond its
    // pixels goes into the variant: the file's bytes are not kept.
    virtual Picture decode(const QByteArray &file) const = 0;

    // The file's new contents, handed to sink as they are made, so that writing them can
    // begin before the last is encoded; a codec that makes its file whole hands it over
    // at the end. Throws EncodeFailure, std::bad_alloc, or what sink throws. The picture
    // comes by value: its pixels are shared, not copied, and a picture moved in holds
    // their last reference, so a codec that gives them to a library in a form of its own
    // can let them go once it has, rather than hold both through the library's encode.
    // The others take it as const, so that nothing of theirs detaches the pixels.
    virtual void encode(Picture picture, ByteSink &sink) const = 0;
    // The same contents in memory.
    QByteArray encode(const Picture &picture) const;
};

// The variant that codec's decoder left on the picture. A picture that codec did not
// read has nothing to write it back as, so it is refused rather than given a made-up
// variant of the format.
template<typename Variant> const Variant &variantReadBy(const PictureCodec &codec, const Picture &picture)
{
    const auto *variant = dynamic_cast<const Variant *>(picture.kind.variant.get());
    if (!variant)
        throw EncodeFailure(QStringLiteral("the picture was not read from a %1 file").arg(codec.name()));
    return *variant;
}
