// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFile.h"
#include "RuntimeError.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

// picture_file_tool load PATH: reads the picture.
// picture_file_tool resave PATH: reads it and writes it back over itself.
// Exit status 0 on success; 1 with the program's own message on stderr on failure.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "resave") != 0)) {
        std::fprintf(stderr, "usage: picture_file_tool load|resave PATH\n");
        return 2;
    }
    const QString path = QFile::decodeName(argv[2]);
    try {
        const Picture picture = LoadPicture(path);
        if (std::strcmp(argv[1], "resave") == 0)
            SavePicture(picture, path);
    } catch (const RuntimeError &error) {
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
