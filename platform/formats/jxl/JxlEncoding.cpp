// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlEncoding.h"

#include "JxlHeadroom.h"
#include "JxlMemory.h"
#include "JxlThreads.h"
#include "LibraryRoom.h"
#include "PictureCodec.h"
#include "WrittenDeepPixels.h"

#include <jxl/encode_cxx.h>

#include <cstring>
#include <new>

namespace {

// Writes a picture as JPEG XL bytes through libjxl's C encoder. encodedJxl takes the steps in
// order: runner, container, header, alpha, colour, boxes, frame, then the input is closed and the
// output drained. A step libjxl refuses returns false, and failEncode turns that into
// std::bad_alloc when memory is the cause, EncodeFailure otherwise. Header and samples both take
// their channels from the variant's info, so a change to one must be matched in the other.
[[noreturn]] void failEncode(JxlEncoder *encoder, const JxlMemory &memory)
{
    if (memory.ranOut() || JxlEncoderGetError(encoder) == JXL_ENC_ERR_OOM || memoryIsShort())
        throw std::bad_alloc();
    throw EncodeFailure(QStringLiteral("the picture could not be encoded as JPEG XL"));
}

// Qt starts every row of a picture on a multiple of four bytes.
constexpr size_t QImageRowAlignment = 4;

// A null image passed in gives a null result too, so it also ends as std::bad_alloc.
QImage converted(const QImage &image, QImage::Format format)
{
    QImage result = image.convertToFormat(format);
    if (result.isNull())
        throw std::bad_alloc();
    return result;
}

// The channels the file has, interleaved, from rows of four channels of Sample a pixel
// in the order red, green, blue, alpha (rowAt(y) gives row y): grey takes red.
template<typename Sample, typename RowAt>
std::vector<Sample> interleaved(QSize size, int colours, bool alpha, const RowAt &rowAt)
{
    const int channels = colours + (alpha ? 1 : 0);
    // Grey with alpha has 2 channels, so 100 x 50 pixels take 10000 samples.
    std::vector<Sample> samples(size_t(size.width()) * size_t(size.height()) * size_t(channels));
    Sample *to = samples.data();
    for (int y = 0; y < size.height(); ++y) {
        // Good only until the next rowAt call: the deep pixels arrive in one buffer, refilled for
        // each row.
        const Sample *from = rowAt(y);
        for (int x = 0; x < size.width(); ++x, from += 4) {
            for (int c = 0; c < colours; ++c)
                *to++ = from[c];
            // Alpha is fourth in the source whatever the colour count: grey with alpha copies
            // indices 0 and 3 and skips 1 and 2.
            if (alpha)
                *to++ = from[3];
        }
    }
    return samples;
}

// Starts from the header as read, which carries over the bit depth and colour channels, then
// replaces what must fit the picture being written.
JxlBasicInfo basicInfoFor(QSize size, const JxlVariant &variant)
{
    JxlBasicInfo info = variant.info;
    info.xsize = uint32_t(size.width());
    info.ysize = uint32_t(size.height());
    // Stored upright, with neither a preview nor an intrinsic size that would show or
    // size the picture as it was before the swirl.
    info.orientation = JXL_ORIENT_IDENTITY;
    info.have_preview = JXL_FALSE;
    info.preview = {};
    info.have_animation = JXL_FALSE;
    info.animation = {};
    info.intrinsic_xsize = info.intrinsic_ysize = 0;
    // Lossless needs the samples kept in their own colour space; with false, libjxl converts them
    // to XYB.
    info.uses_original_profile = variant.lossless ? JXL_TRUE : JXL_FALSE;
    // Alpha is the one extra channel written, whatever number the file had. encodedJxl describes
    // channel 0 only when this is 1.
    info.num_extra_channels = info.alpha_bits > 0 ? 1 : 0;
    // The pixels handed over have straight alpha.
    info.alpha_premultiplied = JXL_FALSE;
    return info;
}

// libjxl accepts a colour description only after the basic info is set, so this must follow that
// call.
bool describeColour(JxlEncoder *encoder, const JxlVariant &variant)
{
    if (!variant.icc.isEmpty())
        return JxlEncoderSetICCProfile(encoder, reinterpret_cast<const uint8_t *>(variant.icc.constData()),
                                       size_t(variant.icc.size()))
            == JXL_ENC_SUCCESS;
    return JxlEncoderSetColorEncoding(encoder, &variant.colour) == JXL_ENC_SUCCESS;
}

bool addBoxes(JxlEncoder *encoder, const std::vector<JxlBox> &boxes)
{
    if (boxes.empty())
        return true;
    if (JxlEncoderUseBoxes(encoder) != JXL_ENC_SUCCESS)
        return false;
    for (const JxlBox &box : boxes) {
        JxlBoxType type;
        // Copies the four characters without a terminator, so box.type must point to at least four
        // bytes.
        std::memcpy(type, box.type, sizeof type);
        if (JxlEncoderAddBox(encoder, type, reinterpret_cast<const uint8_t *>(box.contents.constData()),
                             size_t(box.contents.size()), box.compressed ? JXL_TRUE : JXL_FALSE)
            != JXL_ENC_SUCCESS)
            return false;
    }
    JxlEncoderCloseBoxes(encoder);
    return true;
}

bool addFrame(JxlEncoder *encoder, const QImage &image, const QImage &deep, const JxlVariant &variant, float distance)
{
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (!settings)
        return false;
    // The distance is ignored for a lossless variant.
    if (variant.lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS
                         : JxlEncoderSetFrameDistance(settings, distance) != JXL_ENC_SUCCESS)
        return false;
    const int colours = int(variant.info.num_color_channels);
    const bool alpha = variant.info.alpha_bits > 0;
    JxlPixelFormat format{uint32_t(colours + (alpha ? 1 : 0)), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (variant.info.bits_per_sample > 8) {
        // Row by row, so that the deep picture is copied once, into what libjxl reads.
        const WrittenDeepPixels written(image, deep);
        std::vector<QRgba64> row(size_t(written.width()));
        const std::vector<quint16> samples = interleaved<quint16>(image.size(), colours, alpha, [&](int y) {
            written.readRow(y, row.data());
            return reinterpret_cast<const quint16 *>(row.data());
        });
        // The size below is in bytes, two for each sample.
        format.data_type = JXL_TYPE_UINT16;
        return JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size() * sizeof(quint16))
            == JXL_ENC_SUCCESS;
    }
    // Qt has no grey format with alpha, so grey goes through RGBA and is then packed.
    if (colours == 1) {
        const QImage rgba = converted(image, QImage::Format_RGBA8888);
        const std::vector<quint8> samples
            = interleaved<quint8>(rgba.size(), colours, alpha, [&](int y) { return rgba.constScanLine(y); });
        return JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) == JXL_ENC_SUCCESS;
    }
    // Colour has Qt's own layout of libjxl's channels: one conversion, on Qt's threads,
    // and the rows handed over as they lie, padding and all.
    const QImage samples = converted(image, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // A row of 5 RGB pixels is 15 bytes, padded to 16. Left at 0, the alignment would have libjxl
    // start the second row a byte early.
    format.align = QImageRowAlignment;
    return JxlEncoderAddImageFrame(settings, &format, samples.constBits(), size_t(samples.sizeInBytes()))
        == JXL_ENC_SUCCESS;
}

QByteArray output(JxlEncoder *encoder, const JxlMemory &memory)
{
    QByteArray bytes(64 << 10, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        auto *next = reinterpret_cast<uint8_t *>(bytes.data() + done);
        size_t room = size_t(bytes.size() - done);
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
        // Kept as an offset because resize may move the buffer; the pointer is made afresh on each
        // pass.
        done = qsizetype(next - reinterpret_cast<uint8_t *>(bytes.data()));
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            failEncode(encoder, memory);
        // Doubles from 64 KiB to 128 KiB and so on, keeping the bytes already written.
        bytes.resize(bytes.size() * 2);
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

// estimatedDistance calls this repeatedly without boxes and uses only the result's size, so a
// setting changed here also shifts the distance it finds.
QByteArray encodedJxl(const QImage &image, const QImage &deep, const JxlVariant &variant, float distance,
                      const std::vector<JxlBox> &boxes)
{
    // Declared before the encoder so that it is destroyed after it: the encoder frees its memory
    // through this manager.
    JxlMemory memory;
    const JxlEncoderPtr encoder = JxlEncoderMake(memory.manager());
    if (!encoder)
        throw std::bad_alloc();
    const JxlThreadParallelRunnerPtr runner = jxlRunnerOnEveryCore();
    // Asked once the workers' stacks are taken, which under a tight limit are as large
    // as the planes themselves.
    requireRoomFor(JxlWork::Encode, image.size());
    JxlEncoder *e = encoder.get();
    const JxlBasicInfo info = basicInfoFor(image.size(), variant);
    JxlExtraChannelInfo alpha = variant.alpha;
    // Must agree with the same flag in basicInfoFor.
    alpha.alpha_premultiplied = JXL_FALSE;
    // Stops at the first refusal, so failEncode sees that step's error. Boxes force the container,
    // since a bare codestream has no place for them.
    const bool ready = JxlEncoderSetParallelRunner(e, JxlThreadParallelRunner, runner.get()) == JXL_ENC_SUCCESS
        && JxlEncoderUseContainer(e, variant.container || !boxes.empty()) == JXL_ENC_SUCCESS
        && JxlEncoderSetBasicInfo(e, &info) == JXL_ENC_SUCCESS
        && (info.num_extra_channels == 0 || JxlEncoderSetExtraChannelInfo(e, 0, &alpha) == JXL_ENC_SUCCESS)
        && describeColour(e, variant) && addBoxes(e, boxes) && addFrame(e, image, deep, variant, distance);
    if (!ready)
        failEncode(e, memory);
    // Marks the frame as the last one, which libjxl must know to finish the file.
    JxlEncoderCloseInput(e);
    return output(e, memory);
}
