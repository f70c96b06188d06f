// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeOutcome.h"

// Puts a codec's verdict on a file into a short string that tests can compare. decodeOutcome runs
// the decoder and words a DecodeFailure through refusedAs, so expected and actual refusals read
// alike.
std::string refusedAs(DecodeProblem problem, int pictureCount)
{
    switch (problem) {
    case DecodeProblem::Damaged:
        return "damaged";
    case DecodeProblem::UnsupportedVariant:
        return "unsupported variant";
    case DecodeProblem::SeveralPictures:
        return "several pictures: " + std::to_string(pictureCount);
    case DecodeProblem::TooLarge:
        return "too large";
    case DecodeProblem::OutOfMemory:
        // With no default label, a compiler can warn when a new problem is not handled.
        break;
    }
    return "out of memory";
}

std::string decodeOutcome(const PictureCodec &codec, const QByteArray &file)
{
    // The decoded picture is dropped; exceptions of other types reach the caller.
    try {
        codec.decode(file);
    } catch (const DecodeFailure &failure) {
        // A refusal for the size names the size in its message.
        if (failure.problem() == DecodeProblem::TooLarge && !failure.declaredSize().isValid())
            return "too large, of a size not given";
        return refusedAs(failure.problem(), failure.pictureCount());
    }
    return "decoded";
}
