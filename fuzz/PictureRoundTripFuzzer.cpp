// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureRoundTrip.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Decoders warn about every damaged file, and the fuzzer feeds nothing else: printing
// each warning would cost more than the decoding.
void dropAllButFatal(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The image plugins (JPEG, GIF, TIFF, WebP) are found through the application's
    // library paths. Qt gets arguments of its own so it cannot take any of libFuzzer's.
    static int qtArgc = 1;
    static char name[] = "picture_round_trip_fuzzer";
    static char *qtArgv[] = {name, nullptr};
    static QCoreApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(dropAllButFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const RoundTripOutcome outcome = roundTripPicture(bytes); isFault(outcome)) {
        std::fprintf(stderr, "vorlix round trip fault: %s\n", describe(outcome));
        std::abort();
    }
    return 0;
}
