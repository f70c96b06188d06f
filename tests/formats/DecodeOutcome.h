// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

#include <QByteArray>

#include <functional>
#include <ostream>
#include <string>

// What a codec makes of a file, in words a failing test shows: "decoded", or the
// problem it refuses the file for (with the picture count for several pictures).
std::string decodeOutcome(const PictureCodec &codec, const QByteArray &file);

// The outcome of a refusal for problem, as decodeOutcome words it.
std::string refusedAs(DecodeProblem problem, int pictureCount = 0);

// A row of a table of files a codec must refuse, named after what is wrong with them.
struct RefusedFile
{
    const char *name;
    std::function<QByteArray()> bytes;
    DecodeProblem problem;
};

inline std::ostream &operator<<(std::ostream &out, const RefusedFile &refused)
{
    return out << refused.name;
}
