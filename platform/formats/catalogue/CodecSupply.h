// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <QString>

#include <exception>

// Where the registry's codecs come from: linked into the program (formats/linked), or
// each opened from its module when a file of its format is first read or saved
// (formats/modules). A program links one of the two.

// The codec of a readable format (not Unknown). Throws CodecUnavailable when its module
// cannot be opened, std::bad_alloc when there is not the memory for it.
const PictureCodec &suppliedCodec(PictureFormat format);

// Why a codec's module could not be opened. PictureFile words it for the user.
class CodecUnavailable : public std::exception
{
public:
    CodecUnavailable(bool missing, QString module, QString loaderSays)
        : m_missing(missing)
        , m_module(std::move(module))
        , m_loaderSays(std::move(loaderSays))
    { }

    // The module's file is not there at all.
    bool missing() const { return m_missing; }
    // Its file, as the program looked for it.
    const QString &module() const { return m_module; }
    // Otherwise, why it could not be loaded: the dynamic loader's words, or ours.
    const QString &loaderSays() const { return m_loaderSays; }
    const char *what() const noexcept override { return "codec module unavailable"; }

private:
    bool m_missing;
    QString m_module;
    QString m_loaderSays;
};
