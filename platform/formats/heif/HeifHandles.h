// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libheif/heif.h>

#include <memory>

// libheif's objects, each released by its own call when it goes out of scope.
struct HeifDeleter
{
    // Overloading on the pointer type lets one stateless deleter serve every alias below.
    // std::unique_ptr calls it only for a non-null pointer, so an object libheif did not hand over
    // needs no test of its own.
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
    void operator()(heif_encoder *encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_encoding_options *options) const { heif_encoding_options_free(options); }
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
    // The profile is freed as a whole, so values needed later must be copied out first, as
    // readColourDescription does when it assigns *nclx to the variant.
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};

using HeifContext = std::unique_ptr<heif_context, HeifDeleter>;
using HeifImageHandle = std::unique_ptr<heif_image_handle, HeifDeleter>;
using HeifImage = std::unique_ptr<heif_image, HeifDeleter>;
using HeifEncoder = std::unique_ptr<heif_encoder, HeifDeleter>;
using HeifEncodingOptions = std::unique_ptr<heif_encoding_options, HeifDeleter>;
using HeifDecodingOptions = std::unique_ptr<heif_decoding_options, HeifDeleter>;
using HeifNclx = std::unique_ptr<heif_color_profile_nclx, HeifDeleter>;
