// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What became of one file's bytes on the way the filter takes them: read, swirled,
// encoded, and the encoded bytes read again.
enum class RoundTripOutcome {
    Refused, // decodePicture refused it with a reason for the user
    TooLargeToFuzz, // within the program's limits but over the fuzzing cap, so not swirled
    SaveRefused, // encodePicture refused a picture that decodePicture had opened
    Saved, // swirled, encoded, and read back at the same size
    SavedButNotReadBack, // encoded into bytes Vorlix itself refuses or reads at another size
};

// The outcomes that betray a fault: a picture Vorlix opens, it must be able to write
// back, and read again. Refusing hostile bytes with a reason is the expected end.
inline bool isFault(RoundTripOutcome outcome)
{
    return outcome == RoundTripOutcome::SaveRefused || outcome == RoundTripOutcome::SavedButNotReadBack;
}

// The outcome in words, for a fuzzer's crash report and a failed test.
const char *describe(RoundTripOutcome outcome);

// Pictures wider or taller than this are not swirled: the ring walk's cost grows with
// the square of the radius and would slow the fuzzer to a crawl.
inline constexpr int FuzzingSideCap = 512;

// Takes the bytes through decodePicture and the swirl job that the dialog's OK runs,
// then decodes the result once more. Every refusal is a RuntimeError caught here;
// anything else that goes wrong escapes or crashes.
RoundTripOutcome roundTripPicture(const QByteArray &bytes);
