// SPDX-License-Identifier: GPL-3.0-or-later
#include "OkRoundTrip.h"

#include "PictureFile.h"
#include "SwirlJob.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Takes a picture file's bytes through the program's own decode, swirl and encode steps, and
// judges the pixels that come out. Both savedAfterOk and decodedPixels go in through decodePicture
// under one fixed path. withinLoss compares the sizes first, then asks psnr for a figure, and
// looks for a far pixel once that figure falls short.
const QString FixturePath = QStringLiteral("fixture");

std::string colourName(QRgb colour)
{
    return QColor(colour).name().toStdString();
}

} // namespace

QByteArray savedAfterOk(const QByteArray &file, double value)
{
    return encodedAfterSwirl(decodePicture(file, FixturePath), value, FixturePath);
}

QImage decodedPixels(const QByteArray &file)
{
    return decodePicture(file, FixturePath).image;
}

double psnr(const QImage &a, const QImage &b)
{
    // RGB32 gives both pictures four-byte pixels that QRgb can address, and leaves alpha out of
    // the result. The loops run over the size of a, so b must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                         db = qBlue(p[col]) - qBlue(q[col]);
            squares += dr * dr + dg * dg + db * db;
        }
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // Off by 1 in every channel, the mean square is 1 and the result 10 * log10(65025), about 48.1
    // dB.
    const double meanSquare = squares / (3.0 * x.width() * x.height());
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

::testing::AssertionResult withinLoss(const QImage &actual, const QImage &expected, double leastPsnr)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    const double ratio = psnr(actual, expected);
    if (ratio >= leastPsnr)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "PSNR " << ratio << " dB, expected at least " << leastPsnr;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))})
                > 25)
                return failure << "; first far pixel at (" << x << ", " << y << "): got " << colourName(a)
                               << ", expected " << colourName(e);
        }
    // Reached when the loss is spread thinly: the ratio is too low, yet no channel is off by more
    // than 25.
    return failure;
}
