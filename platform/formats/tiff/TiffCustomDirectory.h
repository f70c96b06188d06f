// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <tiffio.h>

#include <vector>

// The tags of an EXIF or GPS directory, taken out of one TIFF and put into another
// through libtiff's own field definitions, so that each keeps its type and count.
// Tags libtiff does not know and offsets to further directories are left out: their
// values could not be written meaningfully at a new place in a new file.
struct TiffCustomField
{
    uint32_t tag = 0;
    uint32_t count = 0; // values, for the tags that carry a count
    QByteArray value; // the values as libtiff holds them in memory
};

using TiffCustomFields = std::vector<TiffCustomField>;

// The fields of the custom directory tiff has just read (TIFFReadEXIFDirectory, ...).
TiffCustomFields readCustomFields(TIFF *tiff);

// Sets the fields in the custom directory tiff has just created (TIFFCreateEXIFDirectory,
// ...). A field libtiff refuses (a value it read from a damaged directory) is left out
// rather than the whole picture left unsaved.
void setCustomFields(TIFF *tiff, const TiffCustomFields &fields);

// Gives the scalar integer field tag, where the fields have it, the value number.
void setCustomNumber(TiffCustomFields &fields, uint32_t tag, uint32_t number);
