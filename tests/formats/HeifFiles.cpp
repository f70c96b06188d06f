// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifFiles.h"

#include <QtEndian>

#include <libheif/heif.h>
#include <libheif/heif_items.h>
#include <libheif/heif_properties.h>

#include <map>

namespace {

// Builds HEIC and AVIF test files from a picture and a recipe, and reads facts, samples and
// auxiliary pictures back out of such files. heifFile takes one of three routes: phoneFile when
// the recipe has auxiliaries, gridFile for a tiled picture without them, otherwise a single
// libheif encode. gridFile calls heifFile again for its tiles and assembles the boxes by hand,
// while the other two share the recipe helpers and collect libheif's output through the callback
// here. The reading functions open a context of their own and release it before they return.
heif_error collected(heif_context *, const void *data, size_t size, void *bytes)
{
    // The last argument is the pointer that written() passes to heif_context_write; appending
    // keeps what earlier calls delivered.
    static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// Fills one interleaved plane for colour, or a luma plane plus an optional separate alpha plane
// for monochrome, at the recipe's bit depth. The caller owns the image and must release it.
heif_image *rgbImage(const QImage &picture, const HeifRecipe &recipe)
{
    // One 16-bit source with straight alpha serves every bit depth, so a deep picture is not cut
    // to 8 bits on the way.
    const QImage wide = picture.convertToFormat(QImage::Format_RGBA64);
    const int max = (1 << recipe.bitDepth) - 1;
    const bool twoBytes = recipe.bitDepth > 8;
    heif_image *image = nullptr;
    // Above 8 bits a sample takes two little-endian bytes, which the layout must announce and
    // put() below must match.
    const heif_chroma chroma = recipe.monochrome ? heif_chroma_monochrome
        : twoBytes ? (recipe.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                   : (recipe.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image_create(wide.width(), wide.height(), recipe.monochrome ? heif_colorspace_monochrome : heif_colorspace_RGB,
                      chroma, &image);
    const heif_channel main = recipe.monochrome ? heif_channel_Y : heif_channel_interleaved;
    heif_image_add_plane(image, main, wide.width(), wide.height(), recipe.bitDepth);
    if (recipe.monochrome && recipe.alpha)
        heif_image_add_plane(image, heif_channel_Alpha, wide.width(), wide.height(), recipe.bitDepth);
    int stride = 0, alphaStride = 0;
    uint8_t *plane = heif_image_get_plane(image, main, &stride);
    uint8_t *alphaPlane
        = recipe.monochrome && recipe.alpha ? heif_image_get_plane(image, heif_channel_Alpha, &alphaStride) : nullptr;
    const int channels = recipe.monochrome ? 1 : recipe.alpha ? 4 : 3;
    // The index counts samples, not bytes: with two-byte samples, index 5 lands at byte 10 of the
    // row.
    const auto put = [twoBytes](uint8_t *row, int index, int value) {
        if (twoBytes)
            qToLittleEndian<quint16>(quint16(value), row + 2 * index);
        else
            row[index] = uint8_t(value);
    };
    for (int y = 0; y < wide.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgba64 *>(wide.constScanLine(y));
        for (int x = 0; x < wide.width(); ++x) {
            const QRgba64 pixel = recipe.premultiplied ? from[x].premultiplied() : from[x];
            // Scales 0..65535 to 0..max, rounding down: at 10 bits, 32768 * 1023 / 65535 gives
            // 511. The product fits an int up to a depth of 15 bits.
            const int samples[4] = {pixel.red() * max / 65535, pixel.green() * max / 65535, pixel.blue() * max / 65535,
                                    pixel.alpha() * max / 65535};
            // Monochrome has one channel here, so the luma is the red sample alone; a picture
            // meant for it should be grey already.
            for (int c = 0; c < channels; ++c)
                put(plane + qsizetype(y) * stride, x * channels + c, samples[c]);
            if (alphaPlane)
                put(alphaPlane + qsizetype(y) * alphaStride, x, samples[3]);
        }
    }
    return image;
}

// ---- Grids, put together box by box ----

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray field(bytes, '\0');
    // Most significant byte first: 0x0102 in 2 bytes gives 01 02. Higher bytes of a value too
    // large for the field are dropped, and a field may have at most 4 bytes, since the shift must
    // stay below 32.
    for (int i = 0; i < bytes; ++i)
        field[i] = char(value >> (8 * (bytes - 1 - i)));
    return field;
}

// The size counts the 8-byte header as well, so a payload of 4 bytes gives a size of 12. The type
// must be exactly four characters, or the fields after it shift.
QByteArray box(const char *type, const QByteArray &payload)
{
    return bigEndian(quint32(8 + payload.size()), 4) + type + payload;
}

// The version goes in the top byte and the flags in the lower three: version 2 with flag 1 is
// written as 02 00 00 01.
QByteArray fullBox(const char *type, int version, quint32 flags, const QByteArray &payload)
{
    return box(type, bigEndian(quint32(version) << 24 | flags, 4) + payload);
}

// The whole box of that type among the boxes of parent (32-bit sizes, as libheif writes).
QByteArray childBox(const QByteArray &parent, const char *type)
{
    for (qsizetype at = 0; at + 8 <= parent.size();) {
        const qsizetype size = qFromBigEndian<quint32>(parent.constData() + at);
        // A box cannot be smaller than its own header; stopping here also keeps a size of 0 from
        // looping for ever.
        if (size < 8)
            break;
        // The box comes back with its header, so callers skip 8 bytes to reach the children of a
        // plain box and 12 for a full box, which has version and flags too.
        if (parent.mid(at + 4, 4) == type)
            return parent.mid(at, size);
        at += size;
    }
    return {};
}

// The coded bytes of a one-picture file's only item, by its 'iloc'.
QByteArray onlyItemData(const QByteArray &file, const QByteArray &meta)
{
    // 'meta' is a full box, hence the 12 bytes skipped before its children.
    const QByteArray iloc = childBox(meta.mid(12), "iloc");
    const int version = quint8(iloc[8]);
    // Each half of the byte gives a field width in bytes: 0x44 means 4-byte offsets and 4-byte
    // lengths.
    const int offsetSize = quint8(iloc[12]) >> 4, lengthSize = quint8(iloc[12]) & 0x0F;
    const int baseOffsetSize = quint8(iloc[13]) >> 4;
    // Skips the item count, the item's ID, the construction method that version 1 adds, and the
    // data reference index: 20 for version 0, 22 for version 1. Versions with 32-bit counts and
    // IDs would not fit this sum.
    qsizetype at = 14 + 2 + 2 + (version == 1 ? 2 : 0) + 2; // to the first item's base offset
    // Reads the next field and moves on past it, so the calls must follow the order of the fields
    // in the box. A width of 0 reads nothing and gives 0.
    const auto field = [&](int size) {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(iloc[at++]);
        return value;
    };
    const quint64 base = field(baseOffsetSize);
    at += 2; // the extent count
    const quint64 offset = field(offsetSize), length = field(lengthSize);
    // Takes the first extent, with its offset counted from the start of the file.
    return file.mid(qsizetype(base + offset), qsizetype(length));
}

// Encodes each tile as a complete file, takes the coded bytes out and lays a new file around them.
// The 'hvc1' items, the 'hvcC' box and the heic brand are fixed here, so the recipe must be an
// HEVC one.
QByteArray gridFile(const QImage &picture, const HeifRecipe &recipe)
{
    HeifRecipe tileRecipe = recipe;
    // Without a tile size heifFile encodes a single picture; left in place, it would lead straight
    // back here without end.
    tileRecipe.gridTile = QSize();
    const QSize tile = recipe.gridTile;
    // Rounds up so that a partly filled last column counts: a width of 100 with tiles of 64 gives
    // (100 + 63) / 64 = 2.
    const int columns = (picture.width() + tile.width() - 1) / tile.width();
    const int rows = (picture.height() + tile.height() - 1) / tile.height();
    QList<QByteArray> tiles;
    QByteArray hvcC, colr;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // QImage::copy fills what lies beyond the picture's edge with blank pixels, so edge
            // tiles keep the full tile size and one 'ispe' fits them all. The grid's own width and
            // height crop the surplus away.
            const QByteArray file
                = heifFile(picture.copy(QRect(QPoint(column * tile.width(), row * tile.height()), tile)), tileRecipe);
            const QByteArray meta = childBox(file.mid(qFromBigEndian<quint32>(file.constData())), "meta");
            const QByteArray ipco = childBox(childBox(meta.mid(12), "iprp").mid(8), "ipco").mid(8);
            // The decoder configuration and colour box of the first tile serve for all of them,
            // which holds because the tiles share one recipe and one size.
            if (hvcC.isEmpty()) {
                hvcC = childBox(ipco, "hvcC");
                colr = childBox(ipco, "colr");
            }
            tiles.append(onlyItemData(file, meta));
        }
    }
    const int count = int(tiles.size());
    // Item 1 is the grid; items 2... its tiles, hidden, in rows. Properties: 1 hvcC, 2 the
    // tiles' ispe, 3 the grid's ispe, 4 colr.
    const QByteArray gridData = bigEndian(0, 2) + char(rows - 1) + char(columns - 1)
        + bigEndian(quint32(picture.width()), 2) + bigEndian(quint32(picture.height()), 2);
    // The locations inside 'meta' need the offset of the data behind it, which depends on the
    // length of 'meta' itself. The offsets are written at a fixed width, so that length is the
    // same for any dataStart.
    const auto meta = [&](quint32 dataStart) {
        // Flags of 0 leave the grid item visible; the trailing zero byte ends an empty item name.
        QByteArray infe = fullBox("infe", 2, 0, bigEndian(1, 2) + bigEndian(0, 2) + "grid" + '\0');
        // From item 1 to its tiles: the order of the IDs added below is what puts each tile in its
        // place, row by row.
        QByteArray references = bigEndian(1, 2) + bigEndian(quint32(count), 2);
        // Item 1 has two properties, numbers 3 and 4, both without the essential bit.
        QByteArray associations = bigEndian(1, 2) + char(2) + char(3) + char(4);
        // Per item: ID, data reference 0, one extent, then its offset and length. The grid's own
        // data comes first in 'mdat'.
        QByteArray locations = bigEndian(1, 2) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(dataStart, 4)
            + bigEndian(quint32(gridData.size()), 4);
        // The grid data takes 8 bytes, so the first tile starts at dataStart + 8 and each later
        // one where the last ended.
        quint32 offset = dataStart + quint32(gridData.size());
        for (int i = 0; i < count; ++i) {
            const quint32 id = quint32(i + 2);
            infe += fullBox("infe", 2, 1, bigEndian(id, 2) + bigEndian(0, 2) + "hvc1" + '\0');
            references += bigEndian(id, 2);
            // 0x81 is property 1 with the essential bit set, as a tile cannot be decoded without
            // its 'hvcC'; property 2 is the tile size.
            associations += bigEndian(id, 2) + char(2) + char(0x81) + char(2);
            locations += bigEndian(id, 2) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(offset, 4)
                + bigEndian(quint32(tiles[i].size()), 4);
            offset += quint32(tiles[i].size());
        }
        const QByteArray ispe = [](QSize size) {
            return fullBox("ispe", 0, 0, bigEndian(quint32(size.width()), 4) + bigEndian(quint32(size.height()), 4));
        }(tile);
        const QByteArray gridIspe
            = fullBox("ispe", 0, 0, bigEndian(quint32(picture.width()), 4) + bigEndian(quint32(picture.height()), 4));
        // The order inside 'ipco' gives the properties the numbers that the associations use, so
        // it must not change alone. In 'iloc', 0x44 0x00 announces 4-byte offsets and lengths and
        // no base offset, matching the fields in locations; the explicit length 2 keeps the zero
        // byte.
        return fullBox(
            "meta", 0, 0,
            fullBox("hdlr", 0, 0, bigEndian(0, 4) + "pict" + QByteArray(13, '\0'))
                + fullBox("pitm", 0, 0, bigEndian(1, 2))
                + fullBox("iinf", 0, 0, bigEndian(quint32(count + 1), 2) + infe)
                + fullBox("iref", 0, 0, box("dimg", references))
                + box("iprp",
                      box("ipco", hvcC + ispe + gridIspe + colr)
                          + fullBox("ipma", 0, 0, bigEndian(quint32(count + 1), 4) + associations))
                + fullBox("iloc", 0, 0, QByteArray("\x44\x00", 2) + bigEndian(quint32(count + 1), 2) + locations));
    };
    const QByteArray fileType = box("ftyp", QByteArray("heic") + bigEndian(0, 4) + "mif1heic");
    // A trial 'meta' with offset 0 has the length of the real one; the 8 is the header of 'mdat',
    // which the offsets must skip.
    const quint32 dataStart = quint32(fileType.size() + meta(0).size() + 8);
    return fileType + meta(dataStart) + box("mdat", gridData + tiles.join());
}

// ---- Files as libheif's own calls lay them out ----

heif_encoder *recipeEncoder(heif_context *context, const HeifRecipe &recipe)
{
    // The encoder belongs to the caller, which releases it once its pictures are coded.
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, recipe.avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder);
    if (recipe.lossless)
        heif_encoder_set_lossless(encoder, 1);
    else
        heif_encoder_set_lossy_quality(encoder, recipe.quality);
    // Subsampling discards chroma however exactly the rest is coded, so lossless overrides the
    // recipe's own choice with 4:4:4.
    heif_encoder_set_parameter_string(encoder, "chroma", recipe.lossless ? "444" : recipe.chroma);
    return encoder;
}

// The caller frees the profile, and not before the last encode, because the options from
// recipeOptions point to it.
heif_color_profile_nclx *recipeNclx(const HeifRecipe &recipe)
{
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries(recipe.primaries);
    nclx->transfer_characteristics = heif_transfer_characteristics(recipe.transfer);
    // The GBR matrix stores the channels as they are, avoiding the rounding of a conversion to
    // YCbCr that would spoil a lossless file.
    nclx->matrix_coefficients
        = recipe.lossless ? heif_matrix_coefficients_RGB_GBR : heif_matrix_coefficients(recipe.matrix);
    nclx->full_range_flag = recipe.fullRange;
    return nclx;
}

// The options hold the nclx pointer itself, not a copy, so the profile must outlive every encode
// that uses them. The caller frees both.
heif_encoding_options *recipeOptions(const HeifRecipe &recipe, heif_color_profile_nclx *nclx)
{
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->output_nclx_profile = nclx;
    // libheif numbers its orientations 1 to 8 as Exif does, so the recipe's value needs no mapping
    // here.
    options->image_orientation = heif_orientation(recipe.orientation);
    options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    // The setting says to leave the nclx box out, hence the negation.
    options->macOS_compatibility_workaround_no_nclx_profile = !recipe.nclx;
    return options;
}

// Adds to the bare pixels what libheif takes from the image rather than from the options: colour
// profiles, the premultiplied mark and the light level. The caller releases the image.
heif_image *recipeImage(const QImage &picture, const HeifRecipe &recipe, const heif_color_profile_nclx *nclx)
{
    heif_image *image = rgbImage(picture, recipe);
    if (recipe.nclx)
        heif_image_set_nclx_color_profile(image, nclx);
    // This is just the mark; rgbImage has already multiplied the samples under the same condition,
    // and the two must agree.
    heif_image_set_premultiplied_alpha(image, recipe.premultiplied);
    if (!recipe.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", recipe.icc.constData(), size_t(recipe.icc.size()));
    if (recipe.maxContentLight > 0) {
        // The average is a quarter of the maximum, so 1000 gives 250 and a reader that swaps the
        // two is caught. The maximum must fit 16 bits.
        const heif_content_light_level light{uint16_t(recipe.maxContentLight), uint16_t(recipe.maxContentLight / 4)};
        heif_image_set_content_light_level(image, &light);
    }
    return image;
}

// Needs the handle of a picture already added to the context, and must run before written() for
// the metadata to reach the file.
void addMetadata(heif_context *context, heif_image_handle *handle, const HeifRecipe &recipe)
{
    if (!recipe.exif.isEmpty())
        heif_context_add_exif_metadata(context, handle, recipe.exif.constData(), int(recipe.exif.size()));
    if (!recipe.xmp.isEmpty())
        heif_context_add_XMP_metadata(context, handle, recipe.xmp.constData(), int(recipe.xmp.size()));
}

// Serialises the context as it stands; anything added to it later is not in the returned bytes.
QByteArray written(heif_context *context)
{
    QByteArray bytes;
    heif_writer writer{1, collected};
    heif_context_write(context, &writer, &bytes);
    return bytes;
}

// The offset of the first box of the type among the boxes from..end of bytes; -1 if none.
qsizetype boxAt(const QByteArray &bytes, qsizetype from, qsizetype end, const char *type)
{
    // Walks the boxes as childBox does but gives an offset instead of a copy, which
    // withItemsHidden needs to change bytes in place.
    for (qsizetype at = from; at + 8 <= end;) {
        const qsizetype size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (size < 8)
            break;
        if (bytes.mid(at + 4, 4) == type)
            return at;
        at += size;
    }
    return -1;
}

// The items' 'infe' boxes (version 2, as libheif writes them) flagged hidden.
QByteArray withItemsHidden(QByteArray file, const QList<heif_item_id> &items)
{
    // Expects a file with 'meta' and 'iinf' boxes, as the offsets are used without a test for -1.
    // The file is a parameter by value, so the caller's bytes stay as they were.
    const qsizetype meta = boxAt(file, 0, file.size(), "meta");
    const qsizetype metaEnd = meta + qFromBigEndian<quint32>(file.constData() + meta);
    const qsizetype iinf = boxAt(file, meta + 12, metaEnd, "iinf");
    const qsizetype iinfEnd = iinf + qFromBigEndian<quint32>(file.constData() + iinf);
    // Behind the 12-byte header stands the entry count, 2 bytes in version 0 and 4 in later ones.
    const qsizetype firstEntry = iinf + 12 + (file[iinf + 8] == 0 ? 2 : 4);
    for (qsizetype infe = firstEntry; infe + 14 <= iinfEnd;) {
        const qsizetype size = qFromBigEndian<quint32>(file.constData() + infe);
        if (size < 14)
            break;
        // The item ID is at byte 12 and the lowest flags byte at 11, whose bit 0 means hidden.
        // Setting a bit changes no length, so the offsets in 'iloc' stay right.
        if (items.contains(heif_item_id(qFromBigEndian<quint16>(file.constData() + infe + 12))))
            file[infe + 11] = char(file[infe + 11] | 1);
        infe += size;
    }
    return file;
}

// A phone's file: the primary (a grid of tiles or one picture) with its alpha, and its
// auxiliary pictures each coded on its own, tied to it and typed item by item.
QByteArray phoneFile(const QImage &picture, const HeifRecipe &recipe)
{
    // The primary is made first because metadata and auxiliaries refer to it; options and nclx are
    // shared by the pictures and freed after the file is written.
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = recipeEncoder(context, recipe);
    heif_color_profile_nclx *nclx = recipeNclx(recipe);
    heif_encoding_options *options = recipeOptions(recipe, nclx);
    heif_image_handle *primary = nullptr;
    if (recipe.gridTile.isEmpty()) {
        heif_image *image = recipeImage(picture, recipe, nclx);
        heif_context_encode_image(context, image, encoder, options, &primary);
        heif_image_release(image);
    } else {
        const QSize tile = recipe.gridTile;
        const int columns = (picture.width() + tile.width() - 1) / tile.width();
        const int rows = (picture.height() + tile.height() - 1) / tile.height();
        // libheif would turn each tile as well: the grid alone is turned, by its own 'irot'.
        heif_encoding_options *unturned = recipeOptions(recipe, nclx);
        unturned->image_orientation = heif_orientation_normal;
        // Adds an empty grid item; its tiles are coded into it below, by column and row.
        heif_context_add_grid_image(context, uint32_t(picture.width()), uint32_t(picture.height()), uint32_t(columns),
                                    uint32_t(rows), unturned, &primary);
        heif_encoding_options_free(unturned);
        // 'irot' counts quarter turns anticlockwise, while orientation 6 asks for one clockwise,
        // which is 3 the other way. Orientations that mirror are not in the map, so a grid gets no
        // property for them.
        const std::map<int, uint8_t> anticlockwiseQuarters{{3, 2}, {6, 3}, {8, 1}};
        if (const auto turn = anticlockwiseQuarters.find(recipe.orientation); turn != anticlockwiseQuarters.end())
            heif_item_add_raw_property(context, heif_image_handle_get_item_id(primary), heif_fourcc('i', 'r', 'o', 't'),
                                       nullptr, &turn->second, 1, 1, nullptr);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // As in gridFile, a tile reaching over the picture's edge is filled up to full
                // size by the copy.
                heif_image *image = recipeImage(
                    picture.copy(QRect(QPoint(column * tile.width(), row * tile.height()), tile)), recipe, nclx);
                heif_context_add_image_tile(context, primary, uint32_t(column), uint32_t(row), image, encoder);
                heif_image_release(image);
            }
        }
    }
    // A grid is made before any picture is coded, and the first picture coded would
    // be the primary otherwise.
    heif_context_set_primary_image(context, primary);
    addMetadata(context, primary, recipe);

    QList<heif_item_id> hidden;
    for (const HeifAuxiliaryRecipe &auxiliary : recipe.auxiliaries) {
        // Starts from the primary's recipe to keep its codec, quality and orientation, then clears
        // what belongs to the primary alone: alpha, ICC profile and light level.
        HeifRecipe coded = recipe;
        coded.bitDepth = auxiliary.bitDepth;
        coded.monochrome = auxiliary.monochrome;
        coded.alpha = coded.premultiplied = false;
        coded.icc.clear();
        coded.maxContentLight = 0;
        heif_encoder *auxiliaryEncoder = recipeEncoder(context, coded);
        // Auxiliaries are smaller by the divisor: 400 x 300 with a divisor of 4 becomes 100 x 75.
        const QImage pixels
            = picture.scaled(picture.size() / auxiliary.divisor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        heif_image *image = recipeImage(pixels, coded, nclx);
        heif_image_handle *handle = nullptr;
        heif_context_encode_image(context, image, auxiliaryEncoder, options, &handle);
        const heif_item_id id = heif_image_handle_get_item_id(handle);
        // The reference runs from the auxiliary to the primary; the other way round, libheif would
        // not list it as the primary's auxiliary.
        heif_context_add_item_reference(context, heif_fourcc('a', 'u', 'x', 'l'), id,
                                        heif_image_handle_get_item_id(primary));
        // The payload of a full box: 4 zero bytes of version and flags, the type ended by a zero
        // byte, then the subtype bytes up to the end.
        const QByteArray auxC = QByteArray(4, '\0') + auxiliary.type + '\0' + auxiliary.subtype;
        heif_item_add_raw_property(context, id, heif_fourcc('a', 'u', 'x', 'C'), nullptr,
                                   reinterpret_cast<const uint8_t *>(auxC.constData()), size_t(auxC.size()), 0,
                                   nullptr);
        // Attached to the auxiliary's handle, so this XMP describes the auxiliary and stays apart
        // from the primary's.
        if (!auxiliary.xmp.isEmpty())
            heif_context_add_XMP_metadata(context, handle, auxiliary.xmp.constData(), int(auxiliary.xmp.size()));
        hidden.append(id);
        heif_image_handle_release(handle);
        heif_image_release(image);
        heif_encoder_release(auxiliaryEncoder);
    }

    // The items are hidden in the finished bytes, so this has to follow written().
    const QByteArray bytes = withItemsHidden(written(context), hidden);
    heif_image_handle_release(primary);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// The payload of the item's first property of the type, by 'ipma' and 'ipco'.
QByteArray propertyPayload(const QByteArray &file, heif_item_id item, const char *type)
{
    // 'iprp' and 'ipco' are plain boxes and lose 8 bytes; 'ipma' keeps its header, so the offsets
    // below count from the start of the box.
    const QByteArray iprp = childBox(childBox(file, "meta").mid(12), "iprp").mid(8);
    const QByteArray ipco = childBox(iprp, "ipco").mid(8), ipma = childBox(iprp, "ipma");
    // Properties have no ID but their place in 'ipco', counted from 1, so boxes of every type must
    // be listed to keep the numbering.
    QList<QByteArray> properties;
    for (qsizetype at = 0; at + 8 <= ipco.size();) {
        const qsizetype size = qFromBigEndian<quint32>(ipco.constData() + at);
        if (size < 8)
            break;
        properties.append(ipco.mid(at, size));
        at += size;
    }
    // 16 bytes are the full box header and the entry count.
    if (ipma.size() < 16)
        return {};
    const int version = quint8(ipma[8]);
    // Flag bit 0 makes each association 2 bytes instead of 1.
    const bool wide = quint8(ipma[11]) & 1;
    qsizetype at = 16;
    const quint32 entries = qFromBigEndian<quint32>(ipma.constData() + 12);
    for (quint32 entry = 0; entry < entries && at < ipma.size(); ++entry) {
        const quint32 id = version < 1 ? qFromBigEndian<quint16>(ipma.constData() + at)
                                       : qFromBigEndian<quint32>(ipma.constData() + at);
        at += version < 1 ? 2 : 4;
        const int count = quint8(ipma[at++]);
        for (int i = 0; i < count; ++i) {
            // The top bit marks a property as essential and is masked off: 0x81 means property 1.
            const int index = wide ? qFromBigEndian<quint16>(ipma.constData() + at) & 0x7FFF : quint8(ipma[at]) & 0x7F;
            at += wide ? 2 : 1;
            // Index 0 stands for no property. The payload starts behind the 8-byte header, so a
            // full box such as 'auxC' keeps its version and flags.
            if (id == item && index > 0 && index <= properties.size() && properties[index - 1].mid(4, 4) == type)
                return properties[index - 1].mid(8);
        }
    }
    return {};
}

// libheif counts an alpha plane as an auxiliary picture too; the filter leaves it out, so a
// position here matches the one in HeifFacts::auxiliaries.
std::vector<heif_item_id> auxiliaryIds(const heif_image_handle *handle)
{
    const int count = heif_image_handle_get_number_of_auxiliary_images(handle, LIBHEIF_AUX_IMAGE_FILTER_OMIT_ALPHA);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_auxiliary_image_IDs(handle, LIBHEIF_AUX_IMAGE_FILTER_OMIT_ALPHA, ids.data(), count);
    return ids;
}

// Asks libheif for most facts but takes 'auxC' from the file's raw bytes, which shows the subtype
// bytes behind the type as well.
HeifAuxiliaryFacts auxiliaryFacts(const QByteArray &file, const heif_context *context, heif_image_handle *primary,
                                  heif_item_id id)
{
    HeifAuxiliaryFacts facts;
    heif_image_handle *handle = nullptr;
    heif_image_handle_get_auxiliary_image_handle(primary, id, &handle);
    const char *type = nullptr;
    if (heif_image_handle_get_auxiliary_type(handle, &type).code == heif_error_Ok) {
        // The string is libheif's and is given back on the next step, so it has to be stored
        // first.
        facts.type = type;
        heif_image_handle_release_auxiliary_type(handle, &type);
    }
    facts.auxC = propertyPayload(file, id, "auxC");
    // The 'ispe' size is the coded one, before any rotation is applied.
    facts.size = QSize(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
    facts.bitDepth = heif_image_handle_get_luma_bits_per_pixel(handle);
    facts.hidden = heif_item_is_item_hidden(context, id);
    // Room for 8 metadata items; further ones are not reported.
    heif_item_id blocks[8];
    const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, blocks, 8);
    for (int i = 0; i < count; ++i) {
        QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, blocks[i])), '\0');
        heif_image_handle_get_metadata(handle, blocks[i], block.data());
        facts.metadata.append(block);
    }
    // Undefined colour space and chroma ask for the planes as coded, so the format is the file's
    // own and not that of a conversion. If decoding fails, the chroma keeps its initial value.
    heif_image *coded = nullptr;
    if (heif_decode_image(handle, &coded, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code
        == heif_error_Ok)
        facts.chroma = heif_image_get_chroma_format(coded);
    heif_image_release(coded);
    heif_image_handle_release(handle);
    return facts;
}

} // namespace

QByteArray heifFile(const QImage &picture, const HeifRecipe &recipe)
{
    // Auxiliaries are tested first because phoneFile makes grids as well; in the other order
    // gridFile would take a tiled recipe and lose them.
    if (!recipe.auxiliaries.empty())
        return phoneFile(picture, recipe);
    if (!recipe.gridTile.isEmpty())
        return gridFile(picture, recipe);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = recipeEncoder(context, recipe);
    heif_color_profile_nclx *nclx = recipeNclx(recipe);
    heif_encoding_options *options = recipeOptions(recipe, nclx);
    heif_image *image = recipeImage(picture, recipe, nclx);
    heif_image_handle *handle = nullptr;
    heif_context_encode_image(context, image, encoder, options, &handle);
    // The thumbnail is made from the source image and tied to the main picture's handle, so it
    // must follow the encode.
    if (recipe.thumbnailSide > 0) {
        heif_image_handle *thumbnail = nullptr;
        heif_context_encode_thumbnail(context, image, handle, encoder, options, recipe.thumbnailSide, &thumbnail);
        heif_image_handle_release(thumbnail);
    }
    addMetadata(context, handle, recipe);
    // The same image coded again gives a second top-level picture, while the first stays the
    // primary.
    if (recipe.twoImages) {
        heif_image_handle *second = nullptr;
        heif_context_encode_image(context, image, encoder, options, &second);
        heif_image_handle_release(second);
    }

    // The file is written before anything is released, as the context still holds the coded
    // pictures.
    const QByteArray bytes = written(context);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// Lets GoogleTest print a layout in words when a comparison fails.
std::ostream &operator<<(std::ostream &out, const HeifGridLayout &grid)
{
    return out << grid.columns << " x " << grid.rows << " tiles of " << grid.tile.width() << " x " << grid.tile.height()
               << ", " << grid.hiddenTiles << " hidden";
}

namespace {

// For a primary that is no grid the layout keeps its initial values, which is how a test tells the
// two apart.
HeifGridLayout gridLayout(const heif_context *context, const heif_image_handle *handle)
{
    HeifGridLayout grid;
    const heif_item_id id = heif_image_handle_get_item_id(handle);
    if (heif_item_get_item_type(context, id) != heif_fourcc('g', 'r', 'i', 'd'))
        return grid;
    heif_image_tiling tiling{};
    // The 0 asks for the layout as stored, without the rotation applied; the tile lookup below
    // passes the same, so that x and y mean the same tiles.
    heif_image_handle_get_image_tiling(handle, 0, &tiling);
    grid.columns = int(tiling.num_columns);
    grid.rows = int(tiling.num_rows);
    grid.tile = QSize(int(tiling.tile_width), int(tiling.tile_height));
    for (uint32_t y = 0; y < tiling.num_rows; ++y) {
        for (uint32_t x = 0; x < tiling.num_columns; ++x) {
            heif_item_id tile = 0;
            // In a file whose tiles are all hidden, the count comes to columns times rows.
            if (heif_image_handle_get_grid_image_tile_id(handle, 0, x, y, &tile).code == heif_error_Ok
                && heif_item_is_item_hidden(context, tile))
                ++grid.hiddenTiles;
        }
    }
    return grid;
}

} // namespace

HeifFacts heifFacts(const QByteArray &file)
{
    HeifFacts facts;
    // Read from the brands before the parse, so it is set even for a file libheif cannot open.
    facts.avif
        = heif_has_compatible_brand(reinterpret_cast<const uint8_t *>(file.constData()), int(file.size()), "avif");
    heif_context *context = heif_context_alloc();
    if (heif_context_read_from_memory(context, file.constData(), size_t(file.size()), nullptr).code != heif_error_Ok) {
        // An unreadable file gives the initial facts, apart from avif.
        heif_context_free(context);
        return facts;
    }
    facts.topLevelImages = heif_context_get_number_of_top_level_images(context);
    heif_image_handle *handle = nullptr;
    heif_context_get_primary_image_handle(context, &handle);
    facts.bitDepth = heif_image_handle_get_luma_bits_per_pixel(handle);
    facts.alpha = heif_image_handle_has_alpha_channel(handle);
    facts.premultiplied = heif_image_handle_is_premultiplied_alpha(handle);
    facts.thumbnails = heif_image_handle_get_number_of_thumbnails(handle);
    facts.grid = gridLayout(context, handle);
    for (const heif_item_id id : auxiliaryIds(handle))
        facts.auxiliaries.push_back(auxiliaryFacts(file, context, handle, id));
    // Stays null without an nclx profile, and the four colour facts then keep their initial
    // values.
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok) {
        facts.primaries = nclx->color_primaries;
        facts.transfer = nclx->transfer_characteristics;
        facts.matrix = nclx->matrix_coefficients;
        facts.fullRange = nclx->full_range_flag;
    }
    heif_nclx_color_profile_free(nclx);
    // A size of 0 leaves the array empty, which stands for no ICC profile.
    facts.icc.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)));
    if (!facts.icc.isEmpty())
        heif_image_handle_get_raw_color_profile(handle, facts.icc.data());
    heif_item_id ids[4];
    const int blocks = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids, 4);
    for (int i = 0; i < blocks; ++i) {
        QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, ids[i])), '\0');
        heif_image_handle_get_metadata(handle, ids[i], block.data());
        // With a leading offset of 0 the first 4 bytes go, with 6 the first 10. A block of any
        // other type is taken for XMP, and a later one replaces an earlier.
        if (QByteArray(heif_image_handle_get_metadata_type(handle, ids[i])) == "Exif") {
            // The TIFF header follows the 4-byte offset that leads the item.
            facts.exif = block.mid(4 + qFromBigEndian<quint32>(block.constData()));
        } else {
            facts.xmp = block;
        }
    }
    heif_image *coded = nullptr;
    // Decoded without conversion, as in auxiliaryFacts, to see the chroma format the file was
    // coded in.
    heif_decode_image(handle, &coded, heif_colorspace_undefined, heif_chroma_undefined, nullptr);
    facts.chroma = heif_image_get_chroma_format(coded);
    if (heif_image_has_content_light_level(coded)) {
        heif_content_light_level light;
        heif_image_get_content_light_level(coded, &light);
        facts.maxContentLight = light.max_content_light_level;
        facts.maxAverageLight = light.max_pic_average_light_level;
    }
    heif_image_release(coded);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return facts;
}

// Gives the primary's samples row by row, interleaved, at their own depth: a white 10-bit sample
// is 1023, not stretched to 16 bits. A 4 x 2 picture with alpha yields 32 entries and sets
// channels to 4.
std::vector<quint16> heifSamples(const QByteArray &file, int *channels)
{
    heif_context *context = heif_context_alloc();
    heif_context_read_from_memory(context, file.constData(), size_t(file.size()), nullptr);
    heif_image_handle *handle = nullptr;
    heif_context_get_primary_image_handle(context, &handle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    *channels = alpha ? 4 : 3;
    heif_image *image = nullptr;
    heif_decode_image(handle, &image, heif_colorspace_RGB,
                      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB),
                      nullptr);
    int stride = 0;
    // Rows may be padded, so the start of each is found by the stride and not by the width.
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    std::vector<quint16> samples;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * *channels; ++i) {
            const uint8_t *row = plane + qsizetype(y) * stride;
            // Here i counts samples, so a deep one, two bytes long, starts at 2 * i.
            samples.push_back(deep ? qFromLittleEndian<quint16>(row + 2 * i) : row[i]);
        }
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return samples;
}

std::ostream &operator<<(std::ostream &out, const HeifAuxiliaryFacts &auxiliary)
{
    return out << auxiliary.type.constData() << " (auxC of " << auxiliary.auxC.size() << " bytes), "
               << auxiliary.size.width() << " x " << auxiliary.size.height() << ", " << auxiliary.bitDepth
               << " bits, chroma " << auxiliary.chroma << (auxiliary.hidden ? ", hidden, " : ", shown, ")
               << auxiliary.metadata.size() << " metadata items";
}

// Gives the pixels as RGB32, or a null image if the index is past the end or decoding fails. The
// index counts from 0 and must not be negative.
QImage heifAuxiliaryPixels(const QByteArray &file, int index)
{
    heif_context *context = heif_context_alloc();
    heif_context_read_from_memory(context, file.constData(), size_t(file.size()), nullptr);
    heif_image_handle *primary = nullptr;
    heif_context_get_primary_image_handle(context, &primary);
    const std::vector<heif_item_id> ids = auxiliaryIds(primary);
    QImage pixels;
    heif_image_handle *handle = nullptr;
    if (index < int(ids.size())
        && heif_image_handle_get_auxiliary_image_handle(primary, ids[size_t(index)], &handle).code == heif_error_Ok) {
        heif_decoding_options *options = heif_decoding_options_alloc();
        // Leaves the picture as coded, so a test can compare it with the scaled source without
        // turning it back.
        options->ignore_transformations = 1;
        // The pixels are asked for in 8-bit RGB, so deeper auxiliaries are brought down to that.
        options->convert_hdr_to_8bit = 1;
        heif_image *image = nullptr;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code
            == heif_error_Ok) {
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int width = heif_image_get_width(image, heif_channel_interleaved);
            const int height = heif_image_get_height(image, heif_channel_interleaved);
            // The first QImage merely borrows libheif's plane; the change of format makes a copy
            // of its own, which must happen before the image is released.
            pixels = QImage(plane, width, height, stride, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        }
        heif_image_release(image);
        heif_decoding_options_free(options);
        heif_image_handle_release(handle);
    }
    heif_image_handle_release(primary);
    heif_context_free(context);
    return pixels;
}
