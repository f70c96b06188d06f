// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifFiles.h"
#include "PhotoLikePicture.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

// make_phone_heic WIDTH HEIGHT OUT: writes the photo-like test picture as a phone lays
// out a HEIC: a grid of 512-pixel HEVC tiles at heif-enc's default quality, with an HDR
// gain map in colour at half the size and a grey depth map at a quarter, each an
// auxiliary picture of its own, hidden.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_phone_heic WIDTH HEIGHT OUT\n");
        return 2;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    HeifRecipe recipe;
    recipe.quality = 50;
    recipe.gridTile = QSize(512, 512);
    HeifAuxiliaryRecipe gainMap, depthMap;
    gainMap.type = "urn:com:apple:photo:2020:aux:hdrgainmap";
    gainMap.monochrome = false;
    depthMap.type = "urn:mpeg:hevc:2015:auxid:2";
    depthMap.divisor = 4;
    recipe.auxiliaries = {gainMap, depthMap};
    const QImage photo = photoLikePicture(std::atoi(argv[1]), std::atoi(argv[2]));
    QFile out(QString::fromLocal8Bit(argv[3]));
    return out.open(QIODevice::WriteOnly) && out.write(heifFile(photo, recipe)) > 0 ? 0 : 1;
}
