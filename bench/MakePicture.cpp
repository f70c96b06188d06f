// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhotoLikePicture.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

// make_picture WIDTH HEIGHT OUT: writes the photo-like test picture in the format
// OUT's extension names (JPEG at quality 95, as the dialog writes it).
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT OUT\n");
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const QString out = QString::fromLocal8Bit(argv[3]);
    const int quality = out.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? 95 : -1;
    return photoLikePicture(std::atoi(argv[1]), std::atoi(argv[2])).save(out, nullptr, quality) ? 0 : 1;
}
