#include "OkRoundTrip.h"

#include "PictureFile.h"
#include "SwirlJob.h"

#include <cmath>
#include <limits>

namespace {
const QString FixturePath = QStringLiteral("fixture");
}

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
    const double meanSquare = squares / (3.0 * x.width() * x.height());
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}
