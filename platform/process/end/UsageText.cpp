// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsageText.h"

#include <QCoreApplication>

// Looked up at each call, so the language follows the translators installed by then; with none
// that matches, the English text comes back.
QString usageText()
{
    // This text is also the lookup key: changing it leaves existing translations unmatched.
    return QCoreApplication::translate("vorlix",
                                       "Usage: vorlix PICTURE\n"
                                       "Shows a small dialog to swirl PICTURE about its centre. OK writes the swirled\n"
                                       "picture over the same file; Cancel leaves the file as it was.\n"
                                       "Reads BMP, PNG, JPEG, GIF, TIFF, WebP, JPEG XL, HEIC and AVIF.\n"
                                       "The whole command text is the path.\n"
                                       "  -h, --help  show this text\n"
                                       "  --version   show the version\n");
}
