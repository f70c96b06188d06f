// SPDX-License-Identifier: GPL-3.0-or-later
#include "TiffCustomDirectory.h"

#include <cstring>

namespace {

// Takes the values of a libtiff directory out as byte arrays and sets them again in another
// directory. libtiff passes values through varargs whose form depends on the tag, so reading and
// writing both ask shapeOf() for that form first and then make the matching call. The bytes stay
// as libtiff holds them in memory, in host byte order, with no conversion in between. Both
// directions work on the directory that is current in the TIFF, so it has to be read or created
// beforehand.
enum class Shape { Counted16, Counted32, Text, FixedArray, Scalar };

// The count size is asked for before the type: a tag that passes a count beside its pointer needs
// the counted call even when it holds ASCII.
Shape shapeOf(const TIFFField *field)
{
    switch (TIFFFieldSetGetCountSize(field)) {
    case 2:
        return Shape::Counted16;
    case 4:
        return Shape::Counted32;
    default:
        break;
    }
    if (TIFFFieldDataType(field) == TIFF_ASCII)
        return Shape::Text;
    return TIFFFieldReadCount(field) > 1 ? Shape::FixedArray : Shape::Scalar;
}

// libtiff hands rationals over as a float or double, not as two integers, so they are grouped with
// the true floating types.
bool isFloating(TIFFDataType type)
{
    return type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
}

bool pointsElsewhere(TIFFDataType type)
{
    return type == TIFF_IFD || type == TIFF_IFD8;
}

template<typename Count> bool readCounted(TIFF *tiff, int valueSize, TiffCustomField &out)
{
    // Count has to be as wide as the count libtiff keeps for the tag, because TIFFGetField writes
    // through this pointer. Three 2-byte values give a count of 3 and 6 bytes.
    Count count = 0;
    void *values = nullptr;
    if (!TIFFGetField(tiff, out.tag, &count, &values) || !values)
        return false;
    out.count = count;
    out.value = QByteArray(static_cast<const char *>(values), qsizetype(count) * valueSize);
    return true;
}

bool readField(TIFF *tiff, const TIFFField *field, TiffCustomField &out)
{
    const int valueSize = TIFFFieldSetGetSize(field);
    void *values = nullptr;
    switch (shapeOf(field)) {
    case Shape::Counted16:
        return readCounted<uint16_t>(tiff, valueSize, out);
    case Shape::Counted32:
        return readCounted<uint32_t>(tiff, valueSize, out);
    case Shape::Text: {
        const char *text = nullptr;
        if (!TIFFGetField(tiff, out.tag, &text) || !text)
            return false;
        // Copies up to the terminating zero, out of memory libtiff owns. count stays 0, so
        // setCustomNumber() passes text by.
        out.value = QByteArray(text);
        return true;
    }
    case Shape::FixedArray:
        if (!TIFFGetField(tiff, out.tag, &values) || !values)
            return false;
        out.count = uint32_t(TIFFFieldReadCount(field));
        out.value = QByteArray(static_cast<const char *>(values), qsizetype(out.count) * valueSize);
        return true;
    case Shape::Scalar: {
        // libtiff writes the number straight into this buffer, so the size is checked before the
        // call, and the alignment suits types of up to 8 bytes.
        alignas(8) char scalar[8] = {};
        if (valueSize <= 0 || valueSize > int(sizeof scalar) || !TIFFGetField(tiff, out.tag, scalar))
            return false;
        out.count = 1;
        out.value = QByteArray(scalar, valueSize);
        return true;
    }
    }
    return false;
}

// Copies instead of casting, as the byte array need not be aligned for T. If value is shorter than
// T, the remaining bytes stay zero.
template<typename T> T scalarOf(const QByteArray &value)
{
    T number{};
    std::memcpy(&number, value.constData(), std::min<size_t>(sizeof number, size_t(value.size())));
    return number;
}

// TIFFSetField takes its values through varargs, so each is passed as the promoted type
// libtiff takes it out as.
int setScalar(TIFF *tiff, const TIFFField *field, const TiffCustomField &in)
{
    const TIFFDataType type = TIFFFieldDataType(field);
    // The stored size tells a float from a double. Both travel as double, since varargs widen a
    // float.
    if (isFloating(type))
        return in.value.size() == 4 ? TIFFSetField(tiff, in.tag, double(scalarOf<float>(in.value)))
                                    : TIFFSetField(tiff, in.tag, scalarOf<double>(in.value));
    switch (in.value.size()) {
    case 1:
        return TIFFSetField(tiff, in.tag, int(scalarOf<uint8_t>(in.value)));
    case 2:
        return TIFFSetField(tiff, in.tag, int(scalarOf<uint16_t>(in.value)));
    case 4:
        return TIFFSetField(tiff, in.tag, scalarOf<uint32_t>(in.value));
    default:
        return TIFFSetField(tiff, in.tag, scalarOf<uint64_t>(in.value));
    }
}

int setField(TIFF *tiff, const TIFFField *field, const TiffCustomField &in)
{
    switch (shapeOf(field)) {
    case Shape::Counted16:
        return TIFFSetField(tiff, in.tag, int(in.count), in.value.constData());
    case Shape::Counted32:
        return TIFFSetField(tiff, in.tag, in.count, in.value.constData());
    case Shape::Text:
        return TIFFSetField(tiff, in.tag, in.value.constData());
    case Shape::FixedArray:
        return TIFFSetField(tiff, in.tag, in.value.constData());
    case Shape::Scalar:
        return setScalar(tiff, field, in);
    }
    return 0;
}

} // namespace

TiffCustomFields readCustomFields(TIFF *tiff)
{
    TiffCustomFields fields;
    const int count = TIFFGetTagListCount(tiff);
    for (int i = 0; i < count; ++i) {
        TiffCustomField out;
        out.tag = TIFFGetTagListEntry(tiff, i);
        const TIFFField *field = TIFFFieldWithTag(tiff, out.tag);
        // An anonymous field is a definition libtiff made up for an unknown tag while reading this
        // file; a fresh TIFF would not have it.
        if (!field || TIFFFieldIsAnonymous(field) || pointsElsewhere(TIFFFieldDataType(field)))
            continue;
        if (readField(tiff, field, out))
            fields.push_back(std::move(out));
    }
    return fields;
}

void setCustomFields(TIFF *tiff, const TiffCustomFields &fields)
{
    for (const TiffCustomField &in : fields) {
        if (const TIFFField *field = TIFFFieldWithTag(tiff, in.tag))
            setField(tiff, field, in);
    }
}

void setCustomNumber(TiffCustomFields &fields, uint32_t tag, uint32_t number)
{
    for (TiffCustomField &field : fields) {
        // Text has count 0 and longer arrays more than 1, so neither is overwritten by a single
        // number.
        if (field.tag != tag || field.count != 1)
            continue;
        // The stored width is kept, because setScalar() chooses the vararg type by it. A 2-byte
        // field takes the low 16 bits, so number has to fit: 70000 would become 4464. Values of 1
        // or 8 bytes stay unchanged.
        if (field.value.size() == 2) {
            const uint16_t narrow = uint16_t(number);
            field.value = QByteArray(reinterpret_cast<const char *>(&narrow), 2);
        } else if (field.value.size() == 4) {
            field.value = QByteArray(reinterpret_cast<const char *>(&number), 4);
        }
    }
}
