// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifPrecodedEncoder.h"

#include "HeifErrors.h"
#include "HeifVersions.h"

#include <libheif/heif_plugin.h>

#include <cstring>
#include <mutex>
#include <new>

namespace {

// Acts towards libheif as an encoder for HEVC and AV1 while only passing on packets coded earlier.
// encoderFor registers the plug-ins once and opens an encoder found by this name. A Handing then
// points the current thread at a coded tile; when libheif encodes on that thread, encodeImage
// takes the tile into the encoder's Instance and compressedData gives out its packets one by one.
// The tile is borrowed throughout, so it must outlive the encoding.
constexpr const char *IdName = "vorlix-precoded";
// Below every real encoder's, so that libheif never offers it in their place.
constexpr int LowestPriority = 0;

// Set by Handing and read by encodeImage, which libheif gives no other way to learn the tile.
// Being per thread, it lets several threads encode at once without seeing each other's tiles.
thread_local const HeifCodedPicture *handed = nullptr;

// The state behind libheif's opaque encoder pointer: the chroma asked for, the borrowed tile, and
// the index of the packet to give out next.
struct Instance
{
    heif_chroma chroma = heif_chroma_420;
    const HeifCodedPicture *tile = nullptr;
    size_t next = 0;
};

heif_error success()
{
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

const char *pluginName()
{
    return "Vorlix: tiles coded beforehand";
}

heif_error newEncoder(void **encoder)
{
    *encoder = new (std::nothrow) Instance;
    // libheif calls this through a C interface, so a failed allocation is returned as an error
    // instead of thrown.
    return *encoder ? success()
                    : heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
}

void freeEncoder(void *encoder)
{
    delete static_cast<Instance *>(encoder);
}

// Quality, losslessness and logging are the real encoder's, which has coded the tiles.
heif_error ignoredSetting(void *, int)
{
    return success();
}

heif_error noSetting(void *, int *value)
{
    *value = 0;
    return success();
}

const heif_encoder_parameter **noParameters(void *)
{
    // An empty list, ended by a null pointer. It is static because the caller goes on using it
    // after the return.
    static const heif_encoder_parameter *none[] = {nullptr};
    return none;
}

heif_error ignoredNamedSetting(void *, const char *, int)
{
    return success();
}

heif_error noNamedSetting(void *, const char *, int *value)
{
    *value = 0;
    return success();
}

// The sampling the tiles were coded in, named as x265 and libaom name it.
heif_error setChroma(void *encoder, const char *name, const char *value)
{
    // Other names are accepted without effect. For chroma, anything but exactly 444 or 422 counts
    // as 4:2:0.
    if (std::strcmp(name, "chroma") == 0) {
        auto *instance = static_cast<Instance *>(encoder);
        instance->chroma = std::strcmp(value, "444") == 0 ? heif_chroma_444
            : std::strcmp(value, "422") == 0              ? heif_chroma_422
                                                          : heif_chroma_420;
    }
    return success();
}

heif_error noNamedString(void *, const char *, char *value, int size)
{
    // The terminator is written only if the buffer has room for it.
    if (size > 0)
        value[0] = 0;
    return success();
}

// libheif converts each picture as the real encoder asks, so that its colour and pixel
// properties come out as they would: grey stays grey, colour becomes YCbCr.
void inputColourspace(heif_colorspace *colourspace, heif_chroma *chroma)
{
    // This query is given no encoder, so it cannot look up the chroma that was set and answers
    // 4:2:0 for colour.
    if (*colourspace == heif_colorspace_monochrome)
        return;
    *colourspace = heif_colorspace_YCbCr;
    *chroma = heif_chroma_420;
}

// The same query with the encoder at hand: colour pictures get the chroma stored by setChroma,
// which must therefore be set before encoding.
void inputColourspaceOf(void *encoder, heif_colorspace *colourspace, heif_chroma *chroma)
{
    if (*colourspace == heif_colorspace_monochrome) {
        *chroma = heif_chroma_monochrome;
        return;
    }
    *colourspace = heif_colorspace_YCbCr;
    *chroma = static_cast<Instance *>(encoder)->chroma;
}

heif_error encodeImage(void *encoder, const heif_image *, heif_image_input_class)
{
    auto *instance = static_cast<Instance *>(encoder);
    // Without a living Handing on this thread there is nothing to give out, so the encode fails.
    // The picture's pixels are not looked at.
    if (!handed)
        return {heif_error_Usage_error, heif_suberror_Unspecified, "no tile coded beforehand"};
    instance->tile = handed;
    // Starting again at the first packet lets one encoder serve tile after tile.
    instance->next = 0;
    return success();
}

heif_error compressedData(void *encoder, uint8_t **data, int *size, heif_encoded_data_type *)
{
    auto *instance = static_cast<Instance *>(encoder);
    // Null data with success tells libheif that the picture is complete. A tile of three packets
    // answers three calls with data and the fourth with null.
    if (!instance->tile || instance->next >= instance->tile->packets.size()) {
        *data = nullptr;
        *size = 0;
        return success();
    }
    // A reference, not a copy: the pointer handed out must stay valid after this function returns.
    const QByteArray &packet = instance->tile->packets[instance->next++];
    // libheif copies the packet and writes nothing into it.
    *data = reinterpret_cast<uint8_t *>(const_cast<char *>(packet.constData()));
    *size = int(packet.size());
    return success();
}

heif_encoder_plugin pluginFor(heif_compression_format compression)
{
    // Zeroed first, so that members not set below are null.
    heif_encoder_plugin plugin{};
    plugin.plugin_api_version = EncoderPluginVersion;
    plugin.compression_format = compression;
    plugin.id_name = IdName;
    plugin.priority = LowestPriority;
    plugin.supports_lossy_compression = 1;
    plugin.supports_lossless_compression = 1;
    plugin.get_plugin_name = pluginName;
    plugin.new_encoder = newEncoder;
    plugin.free_encoder = freeEncoder;
    plugin.set_parameter_quality = ignoredSetting;
    plugin.get_parameter_quality = noSetting;
    plugin.set_parameter_lossless = ignoredSetting;
    plugin.get_parameter_lossless = noSetting;
    plugin.set_parameter_logging_level = ignoredSetting;
    plugin.get_parameter_logging_level = noSetting;
    plugin.list_parameters = noParameters;
    plugin.set_parameter_integer = ignoredNamedSetting;
    plugin.get_parameter_integer = noNamedSetting;
    plugin.set_parameter_boolean = ignoredNamedSetting;
    plugin.get_parameter_boolean = noNamedSetting;
    plugin.set_parameter_string = setChroma;
    plugin.get_parameter_string = noNamedString;
    plugin.query_input_colorspace = inputColourspace;
    plugin.encode_image = encodeImage;
    plugin.get_compressed_data = compressedData;
    plugin.query_input_colorspace2 = inputColourspaceOf;
    return plugin;
}

// libheif keeps the pointers it is given for as long as it runs.
const heif_encoder_plugin hevcPlugin = pluginFor(heif_compression_HEVC);
const heif_encoder_plugin av1Plugin = pluginFor(heif_compression_AV1);
// Registration is for the whole process, not for one context. If it ends in an exception,
// std::call_once leaves the flag unset and the next call tries again.
std::once_flag registered;

} // namespace

HeifEncoder HeifPrecodedEncoder::encoderFor(heif_context *context, heif_compression_format compression)
{
    std::call_once(registered, [] {
        checkEncoded(heif_register_encoder_plugin(&hevcPlugin));
        checkEncoded(heif_register_encoder_plugin(&av1Plugin));
    });
    const heif_encoder_descriptor *descriptor = nullptr;
    // Asking by both format and name yields this plug-in and not a real encoder of the same
    // format.
    if (heif_get_encoder_descriptors(compression, IdName, &descriptor, 1) < 1)
        checkEncoded({heif_error_Unsupported_feature, heif_suberror_Unsupported_codec, "no encoder for the tiles"});
    heif_encoder *encoder = nullptr;
    checkEncoded(heif_context_get_encoder(context, descriptor, &encoder));
    return HeifEncoder(encoder);
}

HeifPrecodedEncoder::Handing::Handing(const HeifCodedPicture &tile)
{
    // Only the address is kept, so the tile must outlive this object.
    handed = &tile;
}

HeifPrecodedEncoder::Handing::~Handing()
{
    // Reset to null, not to an earlier tile, so Handings on one thread must not be nested.
    handed = nullptr;
}
