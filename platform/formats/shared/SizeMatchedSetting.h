// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>

// How one encoder's setting (a quality, a distance) moves the size of what it codes:
// what the search needs to know of it.
struct EncoderSetting
{
    double first = 0; // the encoder's own default, where the search starts
    double lowest = 0, highest = 0;
    bool wholeNumbers = false; // a quality of 1 to 100, say
    // Size follows a power of the setting (a distance) rather than growing by a share
    // for every step of it (a quality): the search then walks its logarithm.
    bool logarithmic = false;
    // The first guess of how much the logarithm of the size changes for one step of
    // the setting, or of its logarithm: negative when size falls as the setting grows.
    double firstSlope = 0;
    // A size within this share of the target, as a difference of logarithms, is taken.
    double closeEnough = 0;
    int mostEncodes = 0;
};

// The setting at which the encoder codes in about targetBytes, for formats that keep no
// such setting in the file: it is found by encoding (bytesAt gives the size coded at a
// setting). Formats keep a sample of the picture and its share of the file's bytes at
// decode, and search at save.
double sizeMatchedSetting(const EncoderSetting &setting, double targetBytes,
                          const std::function<qint64(double setting)> &bytesAt);
