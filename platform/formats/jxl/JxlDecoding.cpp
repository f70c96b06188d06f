// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlDecoding.h"

#include "DeepPixelReduction.h"
#include "JxlHeadroom.h"
#include "JxlMemory.h"
#include "JxlThreads.h"
#include "JxlVersions.h"
#include "LibraryRoom.h"
#include "MetadataContainers.h"
#include "PictureCodec.h"

#include <QColorSpace>

#include <jxl/decode_cxx.h>
#include <jxl/encode.h>

#include <climits>
#include <cstring>
#include <new>

namespace {

// No EXIF or XMP packet is larger; a Brotli box that unpacks beyond it is a bomb.
constexpr qsizetype MaxMetadataBytes = qsizetype(64) << 20;

// Memory is asked about first, since libjxl's error status alone does not tell a refused
// allocation from a broken file; only when neither check finds a shortage is the file called
// damaged.
[[noreturn]] void failDecode(const JxlMemory &memory)
{
    if (memory.ranOut() || memoryIsShort())
        throw std::bad_alloc();
    throw DecodeFailure(DecodeProblem::Damaged);
}

const uint8_t *bytesOf(const QByteArray &file)
{
    return reinterpret_cast<const uint8_t *>(file.constData());
}

// The pictures an animation shows, counted from the frame headers alone.
int shownFrames(const QByteArray &file)
{
    // Declared before the decoder so that it is destroyed after it: the decoder frees its memory
    // through this manager.
    JxlMemory memory;
    const JxlDecoderPtr decoder = JxlDecoderMake(memory.manager());
    if (!decoder)
        throw std::bad_alloc();
    JxlDecoder *d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_FRAME) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(d, bytesOf(file), size_t(file.size())) != JXL_DEC_SUCCESS)
        failDecode(memory);
    JxlDecoderCloseInput(d);
    int frames = 0;
    // Without a subscription to the full image no pixel buffer is asked for. Any other status, an
    // error included, ends the count, so a file broken after its third frame header gives 3.
    while (JxlDecoderProcessInput(d) == JXL_DEC_FRAME)
        ++frames;
    return frames;
}

// A metadata box's bytes as libjxl hands them out, unpacked when Brotli-compressed.
class BoxReader
{
public:
    explicit BoxReader(JxlDecoder *decoder)
        : m_decoder(decoder)
    { }

    // Takes up a new box, ending any box still being read, because libjxl refuses a second buffer
    // while it holds one. The array's old contents are overwritten, so of two boxes read into the
    // same array the later one stays. The array must outlive the reading, as only its address is
    // kept.
    void start(QByteArray *into)
    {
        finish();
        m_into = into;
        m_into->resize(4096);
        m_used = 0;
        offerRoom();
    }

    void grow()
    {
        if (!m_into)
            throw DecodeFailure(DecodeProblem::Damaged);
        // Releasing returns the bytes left unwritten, and must come before the resize, which may
        // move the array under libjxl. A full first buffer gives 4096 - 0 = 4096 used, grows to
        // 8192 and offers the second half.
        m_used = m_into->size() - qsizetype(JxlDecoderReleaseBoxBuffer(m_decoder));
        // Doubling from 4096 reaches the limit exactly after 14 steps, so a box may fill the limit
        // but not ask for more.
        if (m_into->size() >= MaxMetadataBytes)
            throw DecodeFailure(DecodeProblem::Damaged);
        m_into->resize(m_into->size() * 2);
        offerRoom();
    }

    // Cuts the array down to the bytes written and lets go of it. With no box in hand it does
    // nothing, so it can be called at every box and again at the end.
    void finish()
    {
        if (!m_into)
            return;
        m_into->truncate(m_into->size() - qsizetype(JxlDecoderReleaseBoxBuffer(m_decoder)));
        m_into = nullptr;
    }

private:
    void offerRoom()
    {
        if (JxlDecoderSetBoxBuffer(m_decoder, reinterpret_cast<uint8_t *>(m_into->data() + m_used),
                                   size_t(m_into->size() - m_used))
            != JXL_DEC_SUCCESS)
            throw DecodeFailure(DecodeProblem::Damaged);
    }

    JxlDecoder *m_decoder;
    QByteArray *m_into = nullptr;
    qsizetype m_used = 0;
};

// Fills variant.info and refuses what cannot be kept, before outputImage allocates any pixels.
void readBasicInfo(JxlDecoder *d, JxlVariant &variant, const QByteArray &file)
{
    JxlBasicInfo &info = variant.info;
    if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS)
        throw DecodeFailure(DecodeProblem::Damaged);
    // The sides are unsigned 32-bit numbers: without the cap, 3000000000 would turn negative as an
    // int and pass for something other than a huge picture.
    checkDeclaredSize(QSize(int(qMin<uint32_t>(info.xsize, INT_MAX)), int(qMin<uint32_t>(info.ysize, INT_MAX))));
    if (info.have_animation) {
        // The basic info does not give the number of frames, so a second decoder goes over the
        // file. An animation of one frame or none is refused too, but as an unsupported variant.
        const int frames = shownFrames(file);
        if (frames > 1)
            throw DecodeFailure(DecodeProblem::SeveralPictures, {}, frames);
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    }
    // Floating-point samples, depths beyond sixteen bits and channels other than alpha
    // (depth, spot colours, ...) would not come back as they were.
    const uint32_t alphaChannels = info.alpha_bits > 0 ? 1 : 0;
    // Comparing the counts catches extra channels beside alpha: alpha with a spot colour is 2
    // against 1.
    if (info.exponent_bits_per_sample != 0 || info.bits_per_sample > 16 || info.num_extra_channels != alphaChannels)
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    if (alphaChannels) {
        if (JxlDecoderGetExtraChannelInfo(d, 0, &variant.alpha) != JXL_DEC_SUCCESS
            || variant.alpha.type != JXL_CHANNEL_ALPHA || variant.alpha.exponent_bits_per_sample != 0)
            throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    }
    requireRoomFor(JxlWork::Decode, QSize(int(info.xsize), int(info.ysize)));
}

// Returns whether the pixels come as sRGB for a profile they must be turned into: a
// lossy picture stored in libjxl's own colour space whose original is an ICC profile.
bool readColour(JxlDecoder *d, JxlVariant &variant)
{
    // When the original colours have an encoded description, that is kept and variant.icc stays
    // empty; the ICC profile is fetched only when there is none.
    if (originalColourEncoding(d, &variant.colour))
        return false;
    size_t size = 0;
    if (!originalIccProfileSize(d, &size))
        throw DecodeFailure(DecodeProblem::Damaged);
    variant.icc.resize(qsizetype(size));
    if (!originalIccProfile(d, reinterpret_cast<uint8_t *>(variant.icc.data()), size))
        throw DecodeFailure(DecodeProblem::Damaged);
    // The samples are then stored in the profile's own colours and need no conversion.
    if (variant.info.uses_original_profile)
        return false;
    // From here variant.colour describes the pixels as they will come out, while variant.icc still
    // holds the profile inFileProfile is to turn them into.
    JxlColorEncodingSetToSRGB(&variant.colour, variant.info.num_color_channels == 1);
    // Otherwise libjxl gives linear sRGB, which eight bits cannot hold without banding.
    if (JxlDecoderSetPreferredColorProfile(d, &variant.colour) != JXL_DEC_SUCCESS)
        throw DecodeFailure(DecodeProblem::UnsupportedVariant);
    return true;
}

QImage outputImage(JxlDecoder *d, const JxlBasicInfo &info)
{
    // Oriented as the codestream says: a quarter turn swaps the sides.
    const bool turned = info.orientation > JXL_ORIENT_ROTATE_180;
    const QSize size = turned ? QSize(int(info.ysize), int(info.xsize)) : QSize(int(info.xsize), int(info.ysize));
    const bool deep = info.bits_per_sample > 8;
    // Grey with alpha takes the four-channel formats, as QImage has no format for grey with alpha.
    const bool greyOnly = info.num_color_channels == 1 && info.alpha_bits == 0;
    const QImage::Format format = greyOnly ? (deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                                           : (deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    QImage pixels(size, format);
    if (pixels.isNull())
        throw std::bad_alloc();
    // The last field is libjxl's row alignment: rounding each row up to a multiple of the QImage's
    // own row length makes the two strides agree. An 8-bit grey row 5 pixels wide takes 8 bytes in
    // both.
    const JxlPixelFormat pixelFormat{greyOnly ? 1u : 4u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                     size_t(pixels.bytesPerLine())};
    size_t needed = 0;
    // libjxl keeps the pointer and writes the pixels during later calls, so the image must not be
    // detached or freed before the full-image event.
    if (JxlDecoderImageOutBufferSize(d, &pixelFormat, &needed) != JXL_DEC_SUCCESS
        || needed > size_t(pixels.sizeInBytes())
        || JxlDecoderSetImageOutBuffer(d, &pixelFormat, pixels.bits(), size_t(pixels.sizeInBytes())) != JXL_DEC_SUCCESS)
        throw DecodeFailure(DecodeProblem::Damaged);
    return pixels;
}

// The pixels turned from sRGB into the file's profile, so that they are written back
// under it; a profile Qt cannot apply is given up, and the picture stays sRGB.
QImage inFileProfile(QImage pixels, JxlVariant &variant)
{
    const QColorSpace profile = QColorSpace::fromIccProfile(variant.icc);
    // With the profile cleared, the sRGB that readColour put in variant.colour is the description
    // left, and it matches the untouched pixels.
    if (!profile.isValid() || variant.info.num_color_channels != 3) {
        variant.icc.clear();
        return pixels;
    }
    // This only labels the pixels; the conversion below needs the label as its starting point and
    // leaves an image without a colour space unchanged.
    pixels.setColorSpace(QColorSpace::SRgb);
    pixels.convertToColorSpace(profile);
    return pixels;
}

Picture pictureOf(QImage pixels, const JxlVariant &variant)
{
    const bool alpha = variant.info.alpha_bits > 0;
    Picture picture;
    picture.kind.fileFormat = PictureFormat::JpegXl;
    // Above eight bits the full samples are kept in deep beside an eight-bit image; otherwise deep
    // stays null, which the choice of grey format below relies on.
    if (variant.info.bits_per_sample > 8) {
        picture.deep = std::move(pixels);
        picture.image = reducedToEightBits(picture.deep, alpha);
    } else {
        picture.image = pixels.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    if (picture.image.isNull())
        throw std::bad_alloc();
    const bool greyOnly = variant.info.num_color_channels == 1 && !alpha;
    // The kind records the file's own grey, not the image's format: an 8-bit grey file has an
    // RGB32 image but is noted as Grayscale8.
    picture.kind.pixelFormat = greyOnly
        ? (picture.deep.isNull() ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16)
        : picture.image.format();
    return picture;
}

bool isBox(const JxlBoxType type, const char *name)
{
    // A box type is four characters with no terminating zero, so it cannot be compared as a C
    // string; name must have at least four characters, as in "xml " with its space.
    return std::memcmp(type, name, sizeof(JxlBoxType)) == 0;
}

} // namespace

// Runs libjxl's event loop, with each event filling part of the variant or the pixels, and puts
// the picture together after the loop, when all boxes are known.
JxlDecoded decodedJxl(const QByteArray &file)
{
    JxlMemory memory;
    const JxlDecoderPtr decoder = JxlDecoderMake(memory.manager());
    if (!decoder)
        throw std::bad_alloc();
    const JxlThreadParallelRunnerPtr runner = jxlRunnerOnEveryCore();
    JxlDecoder *d = decoder.get();
    constexpr int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX;
    // Brotli boxes are asked for unpacked, and alpha unpremultiplied because the RGBA formats
    // outputImage chooses hold straight alpha.
    if (JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS
        || JxlDecoderSubscribeEvents(d, events) != JXL_DEC_SUCCESS
        || JxlDecoderSetDecompressBoxes(d, JXL_TRUE) != JXL_DEC_SUCCESS
        || JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(d, bytesOf(file), size_t(file.size())) != JXL_DEC_SUCCESS)
        failDecode(memory);
    // Tells libjxl that no more input follows, so that it can settle a last box that runs to the
    // end of the file.
    JxlDecoderCloseInput(d);

    JxlDecoded decoded;
    decoded.variant = std::make_shared<JxlVariant>();
    JxlVariant &variant = *decoded.variant;
    BoxReader boxes(d);
    QByteArray exifBox;
    QImage pixels;
    bool fromSRgb = false, fullImage = false, jpegReconstruction = false;
    // The last box may run to the end of the file, its size given as 0.
    bool codestreamToTheEnd = false;
    qint64 otherBoxBytes = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (status == JXL_DEC_SUCCESS)
            break;
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            readBasicInfo(d, variant, file);
            break;
        case JXL_DEC_COLOR_ENCODING:
            fromSRgb = readColour(d, variant);
            break;
        // libjxl asks for this after the basic info and colour events, so variant.info is filled
        // and any preferred profile is already set.
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            pixels = outputImage(d, variant.info);
            break;
        case JXL_DEC_FULL_IMAGE:
            fullImage = true;
            break;
        case JXL_DEC_BOX: {
            // The next box's event is what marks the end of the one before.
            boxes.finish();
            JxlBoxType raw, type;
            uint64_t size = 0;
            // The raw type is the one in the file, the other the type after unpacking: a
            // compressed Exif box gives "brob" and "Exif".
            if (JxlDecoderGetBoxType(d, raw, JXL_FALSE) != JXL_DEC_SUCCESS
                || JxlDecoderGetBoxType(d, type, JXL_TRUE) != JXL_DEC_SUCCESS
                || JxlDecoderGetBoxSizeRaw(d, &size) != JXL_DEC_SUCCESS)
                failDecode(memory);
            variant.container = true;
            const bool codestream = isBox(raw, "jxlc") || isBox(raw, "jxlp");
            if (codestream && size == 0)
                codestreamToTheEnd = true;
            else if (!codestream)
                otherBoxBytes += qint64(size);
            const bool compressed = isBox(raw, "brob");
            if (isBox(type, "Exif")) {
                variant.exifCompressed = compressed;
                boxes.start(&exifBox);
            } else if (isBox(type, "xml ")) {
                variant.xmpCompressed = compressed;
                boxes.start(&variant.xmp);
            } else if (codestream) {
                // The codestream may be split over several jxlp boxes, so their sizes are summed.
                decoded.codestreamBytes += qint64(size);
            } else if (isBox(raw, "jbrd")) {
                jpegReconstruction = true;
            }
            break;
        }
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
            boxes.grow();
            break;
        default: // an error, or the file ends before the picture does
            failDecode(memory);
        }
    }
    // No box event follows the last box, so its unused tail is cut off here, before exifBox is
    // read.
    boxes.finish();
    if (!fullImage)
        throw DecodeFailure(DecodeProblem::Damaged);
    // A bare codestream has no boxes and counts as the whole file. An open-ended box added 0 to
    // the sum, so the size is found by subtraction: 50000 bytes with 1200 in other boxes give
    // 48800.
    if (!variant.container || codestreamToTheEnd)
        decoded.codestreamBytes = file.size() - otherBoxBytes;
    variant.exif = exifFromOffsetBox(exifBox);
    // A losslessly recompressed JPEG keeps its own colours too, yet cannot be rebuilt
    // from changed pixels: it is written as an ordinary lossy file.
    variant.lossless = variant.info.uses_original_profile && !jpegReconstruction;
    decoded.picture = pictureOf(fromSRgb ? inFileProfile(std::move(pixels), variant) : std::move(pixels), variant);
    return decoded;
}
