// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlFiles.h"

#include "JxlVersions.h"

#include <QtEndian>

#include <jxl/decode_cxx.h>
#include <jxl/encode_cxx.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Writes JPEG XL files with libjxl's encoder and reads them back with its decoder. A writer
// describes the picture to an encoder, adds its frames, closes the input and passes the encoder to
// output(), which drains it into a byte array. A reader subscribes to the events it needs, hands
// over the whole file and lets eachEvent() run the decoder while a lambda collects what each event
// offers. The order of the encoder calls matters: the basic information and colour come before the
// frames, and the input is closed before the output is drained.
QByteArray output(JxlEncoder *encoder)
{
    QByteArray bytes(1 << 20, '\0');
    auto *next = reinterpret_cast<uint8_t *>(bytes.data());
    size_t room = size_t(bytes.size());
    // Doubling may move the storage, so the position is kept as an offset and the pointer made
    // anew. With the first 1048576 bytes full, done is 1048576, the array grows to 2097152 and
    // room is 1048576 again.
    while (JxlEncoderProcessOutput(encoder, &next, &room) == JXL_ENC_NEED_MORE_OUTPUT) {
        const qsizetype done = next - reinterpret_cast<uint8_t *>(bytes.data());
        bytes.resize(bytes.size() * 2);
        next = reinterpret_cast<uint8_t *>(bytes.data()) + done;
        room = size_t(bytes.size() - done);
    }
    bytes.truncate(next - reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

void addBox(JxlEncoder *encoder, const char *type, const QByteArray &contents, bool compressed)
{
    JxlBoxType boxType;
    // A box type is four characters with no terminator, so type needs at least four: "xml " counts
    // its space.
    std::memcpy(boxType, type, sizeof boxType);
    JxlEncoderAddBox(encoder, boxType, reinterpret_cast<const uint8_t *>(contents.constData()), size_t(contents.size()),
                     compressed);
}

// Runs the decoder to its end, handing each event on.
void eachEvent(JxlDecoder *decoder, const std::function<void(JxlDecoderStatus)> &handle)
{
    // The callers give the whole file and close the input, so a request for more input means the
    // file ends early and stops the loop as an error does.
    for (JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
         status != JXL_DEC_SUCCESS && status != JXL_DEC_ERROR && status != JXL_DEC_NEED_MORE_INPUT;
         status = JxlDecoderProcessInput(decoder))
        handle(status);
}

// The recipe's channels from an RGBA64 picture, at sixteen bits.
std::vector<quint16> samplesOf(const QImage &rgba64, const JxlRecipe &recipe)
{
    // Samples are interleaved pixel by pixel with no row padding. A grey file takes the red
    // channel alone, so the picture is expected to be grey already.
    std::vector<quint16> samples;
    for (int y = 0; y < rgba64.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgba64 *>(rgba64.constScanLine(y));
        for (int x = 0; x < rgba64.width(); ++x) {
            if (recipe.grey) {
                samples.push_back(row[x].red());
            } else {
                samples.insert(samples.end(), {row[x].red(), row[x].green(), row[x].blue()});
            }
            if (recipe.alpha)
                samples.push_back(row[x].alpha());
        }
    }
    return samples;
}

} // namespace

QByteArray jxlFile(const QImage &picture, const JxlRecipe &recipe)
{
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlEncoder *e = encoder.get();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(picture.width());
    info.ysize = uint32_t(picture.height());
    // This is the depth the file declares. The samples handed in below are sixteen bits wide
    // whatever it is, and libjxl scales them: an 8-bit 200 arrives as 51400 and is stored as 200.
    info.bits_per_sample = uint32_t(recipe.bits);
    info.num_color_channels = recipe.grey ? 1 : 3;
    info.orientation = JxlOrientation(recipe.orientation);
    // Without the original profile libjxl converts the colours to its own XYB space, which cannot
    // give every sample back exactly.
    info.uses_original_profile = recipe.lossless;
    if (recipe.alpha) {
        // Alpha counts as an extra channel and not as a colour channel, so num_color_channels
        // stays 1 or 3.
        info.alpha_bits = uint32_t(recipe.bits);
        info.num_extra_channels = 1;
    }
    // Boxes exist only in the container form of the format, so metadata makes the container
    // necessary.
    const bool boxes = !recipe.exif.isEmpty() || !recipe.xmp.isEmpty();
    JxlEncoderUseContainer(e, boxes);
    JxlEncoderSetBasicInfo(e, &info);
    if (recipe.icc.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, recipe.grey);
        JxlEncoderSetColorEncoding(e, &srgb);
    } else {
        JxlEncoderSetICCProfile(e, reinterpret_cast<const uint8_t *>(recipe.icc.constData()),
                                size_t(recipe.icc.size()));
    }
    if (boxes) {
        JxlEncoderUseBoxes(e);
        // The Exif box starts with a four-byte offset to the TIFF header. Zero says that the
        // header follows at once; jxlFacts() takes the field off again.
        if (!recipe.exif.isEmpty())
            addBox(e, "Exif", QByteArray(4, '\0') + recipe.exif, recipe.brotliBoxes);
        if (!recipe.xmp.isEmpty())
            addBox(e, "xml ", recipe.xmp, recipe.brotliBoxes);
        JxlEncoderCloseBoxes(e);
    }
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(e, nullptr);
    if (recipe.lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, recipe.distance);
    const std::vector<quint16> samples = samplesOf(picture.convertToFormat(QImage::Format_RGBA64), recipe);
    // The channel count must agree with what samplesOf() pushed for each pixel, for example 2 for
    // grey with alpha. The last field, 0, says that rows are packed without alignment.
    const JxlPixelFormat format{uint32_t((recipe.grey ? 1 : 3) + (recipe.alpha ? 1 : 0)), JXL_TYPE_UINT16,
                                JXL_NATIVE_ENDIAN, 0};
    JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size() * sizeof(quint16));
    JxlEncoderCloseInput(e);
    return output(e);
}

QByteArray jxlFromJpeg(const QByteArray &jpeg)
{
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlEncoderUseContainer(encoder.get(), JXL_TRUE);
    // This stores the data that rebuilds the JPEG, in the "jbrd" box that jxlFacts() looks for. It
    // needs the container asked for above.
    JxlEncoderStoreJPEGMetadata(encoder.get(), JXL_TRUE);
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    // Size, depth and colour come from the JPEG itself, so no basic information is set here.
    JxlEncoderAddJPEGFrame(settings, reinterpret_cast<const uint8_t *>(jpeg.constData()), size_t(jpeg.size()));
    JxlEncoderCloseInput(encoder.get());
    return output(encoder.get());
}

QByteArray animatedJxl(int frames)
{
    // A row of 24 RGB888 pixels takes 72 bytes, a multiple of four, so QImage adds no padding and
    // its bytes can go to libjxl as packed rows.
    constexpr int side = 24;
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = info.ysize = side;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    info.have_animation = JXL_TRUE;
    // Ten ticks a second and a duration of one tick show each frame for a tenth of a second.
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    JxlEncoderSetBasicInfo(encoder.get(), &info);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder.get(), &srgb);
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (int f = 0; f < frames; ++f) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 1;
        JxlEncoderSetFrameHeader(settings, &header);
        QImage colour(side, side, QImage::Format_RGB888);
        // The hues are spread evenly and stay below 360: three frames get 0, 120 and 240.
        colour.fill(QColor::fromHsv(f * 360 / frames, 200, 200));
        JxlEncoderAddImageFrame(settings, &format, colour.constBits(), size_t(colour.sizeInBytes()));
    }
    JxlEncoderCloseInput(encoder.get());
    return output(encoder.get());
}

JxlFacts jxlFacts(const QByteArray &file)
{
    JxlFacts facts;
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoder *d = decoder.get();
    JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX);
    // With this the contents of "brob" boxes arrive unpacked.
    JxlDecoderSetDecompressBoxes(d, JXL_TRUE);
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()));
    JxlDecoderCloseInput(d);
    // One buffer serves every box in turn. The pointer names the field the current box belongs to
    // and is null for a box nobody wants.
    QByteArray box(1 << 20, '\0'), *into = nullptr;
    // Releasing the buffer returns the number of bytes left unused, so the rest is the contents:
    // 1048000 unused of 1048576 leaves 576. This has to happen before the next box takes the
    // buffer.
    const auto finishBox = [&] {
        if (into)
            *into = box.first(box.size() - qsizetype(JxlDecoderReleaseBoxBuffer(d)));
        into = nullptr;
    };
    eachEvent(d, [&](JxlDecoderStatus status) {
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            JxlDecoderGetBasicInfo(d, &info);
            facts.bits = int(info.bits_per_sample);
            facts.alphaBits = int(info.alpha_bits);
            facts.colourChannels = int(info.num_color_channels);
            facts.usesOriginalProfile = info.uses_original_profile;
            facts.orientation = int(info.orientation);
            facts.animation = info.have_animation;
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            JxlColorEncoding encoded;
            facts.colourAsIcc = !originalColourEncoding(d, &encoded);
            // The size is asked for first, so that the array can be made to fit before the profile
            // is copied into it.
            size_t size = 0;
            originalIccProfileSize(d, &size);
            facts.colour.resize(qsizetype(size));
            originalIccProfile(d, reinterpret_cast<uint8_t *>(facts.colour.data()), size);
        } else if (status == JXL_DEC_BOX) {
            finishBox();
            JxlBoxType raw, type;
            // The raw type of a compressed box is "brob", and the other call gives the type inside
            // it. Both are needed to know what the box holds and how it was stored.
            JxlDecoderGetBoxType(d, raw, JXL_FALSE);
            JxlDecoderGetBoxType(d, type, JXL_TRUE);
            const bool compressed = std::memcmp(raw, "brob", 4) == 0;
            if (std::memcmp(type, "Exif", 4) == 0)
                into = &facts.exif, facts.exifCompressed = compressed;
            else if (std::memcmp(type, "xml ", 4) == 0)
                into = &facts.xmp, facts.xmpCompressed = compressed;
            facts.jpegReconstruction = facts.jpegReconstruction || std::memcmp(raw, "jbrd", 4) == 0;
            if (into)
                JxlDecoderSetBoxBuffer(d, reinterpret_cast<uint8_t *>(box.data()), size_t(box.size()));
        }
    });
    // No further box event follows the last box, so its contents are collected here.
    finishBox();
    // The offset field counts from its own end: 0 drops just the four bytes of the field, 6 drops
    // ten.
    if (facts.exif.size() >= 4)
        facts.exif = facts.exif.sliced(4 + qFromBigEndian<quint32>(facts.exif.constData()));
    return facts;
}

namespace {

// Decodes to RGBA64, whatever the file's own depth and channels. The result is a null picture when
// the decoder stops before the basic information.
QImage decodedAs(const QByteArray &file, bool keepOrientation)
{
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoder *d = decoder.get();
    JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetKeepOrientation(d, keepOrientation);
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t *>(file.constData()), size_t(file.size()));
    JxlDecoderCloseInput(d);
    QImage pixels;
    const JxlPixelFormat format{4, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    eachEvent(d, [&](JxlDecoderStatus status) {
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            JxlDecoderGetBasicInfo(d, &info);
            const bool turned = !keepOrientation && info.orientation > JXL_ORIENT_ROTATE_180;
            pixels = QImage(int(turned ? info.ysize : info.xsize), int(turned ? info.xsize : info.ysize),
                            QImage::Format_RGBA64);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            // The basic information comes before this request, so the picture has been allocated.
            // Its rows are eight bytes a pixel and therefore unpadded, and libjxl fills in opaque
            // alpha where the file has none.
            JxlDecoderSetImageOutBuffer(d, &format, pixels.bits(), size_t(pixels.sizeInBytes()));
        }
    });
    return pixels;
}

} // namespace

QImage deepJxlPixels(const QByteArray &file)
{
    return decodedAs(file, false);
}

QImage storedJxlPixels(const QByteArray &file)
{
    return decodedAs(file, true).convertToFormat(QImage::Format_ARGB32);
}
