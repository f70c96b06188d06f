// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureRoundTrip.h"

#include "PictureCodecs.h"
#include "PictureFile.h"
#include "RuntimeError.h"
#include "SwirlJob.h"

#include <QBuffer>
#include <QImageReader>

#include <jxl/decode_cxx.h>

#include <climits>

namespace {

const QString FuzzedPath = QStringLiteral("fuzzed-picture");

// One helper thread beside the calling one: the landing pipeline's hand-over is
// exercised, while several fuzzing processes still fit beside other work.
constexpr unsigned SwirlThreads = 2;

bool withinProgramLimits(QSize size)
{
    return size.width() <= MaxPictureSide && size.height() <= MaxPictureSide
        && qint64(size.width()) * size.height() <= MaxPicturePixels;
}

bool overFuzzingCap(QSize size)
{
    return size.width() > FuzzingSideCap || size.height() > FuzzingSideCap;
}

// Qt has no JPEG XL reader: libjxl reads the size from the codestream's header.
QSize jxlHeaderSize(const QByteArray &bytes)
{
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlBasicInfo info;
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()))
            != JXL_DEC_SUCCESS)
        return {};
    JxlDecoderCloseInput(decoder.get());
    if (JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO
        || JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return {};
    return QSize(int(qMin<uint32_t>(info.xsize, INT_MAX)), int(qMin<uint32_t>(info.ysize, INT_MAX)));
}

// The size Qt's readers, or libjxl, find in the header, before anything is decoded;
// invalid when none of them can tell. A guess only, to skip the slowest inputs:
// decodePicture's own size is checked again below.
QSize headerSize(const QByteArray &bytes)
{
    if (sniffPictureFormat(bytes) == PictureFormat::JpegXl)
        return jxlHeaderSize(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// The first bytes are the format's signature, so the length picks the twist instead:
// any inserted or removed byte moves it across -100..100.
double twistFor(const QByteArray &bytes)
{
    return double(bytes.size() % 201) - 100;
}

} // namespace

RoundTripOutcome roundTripPicture(const QByteArray &bytes)
{
    // Headers beyond the program's limits still go to decodePicture: refusing them
    // before any allocation is the program's own job, and part of what is fuzzed.
    if (const QSize header = headerSize(bytes); withinProgramLimits(header) && overFuzzingCap(header))
        return RoundTripOutcome::TooLargeToFuzz;

    Picture picture;
    try {
        picture = decodePicture(bytes, FuzzedPath);
    } catch (const RuntimeError &) {
        return RoundTripOutcome::Refused;
    }
    if (overFuzzingCap(picture.image.size()))
        return RoundTripOutcome::TooLargeToFuzz;

    QByteArray saved;
    try {
        saved = encodedAfterSwirl(picture, twistFor(bytes), FuzzedPath, SwirlThreads);
    } catch (const RuntimeError &) {
        return RoundTripOutcome::SaveRefused;
    }
    try {
        return decodePicture(saved, FuzzedPath).image.size() == picture.image.size()
            ? RoundTripOutcome::Saved
            : RoundTripOutcome::SavedButNotReadBack;
    } catch (const RuntimeError &) {
        return RoundTripOutcome::SavedButNotReadBack;
    }
}

const char *describe(RoundTripOutcome outcome)
{
    switch (outcome) {
    case RoundTripOutcome::Refused:
        return "refused on reading";
    case RoundTripOutcome::TooLargeToFuzz:
        return "too large to fuzz";
    case RoundTripOutcome::SaveRefused:
        return "opened, then refused on saving";
    case RoundTripOutcome::Saved:
        return "saved and read back";
    case RoundTripOutcome::SavedButNotReadBack:
        return "saved, but not read back at the same size";
    }
    return "unknown outcome";
}
