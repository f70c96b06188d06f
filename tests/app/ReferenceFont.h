// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The font the dialog's twips table was drawn for has a line 13 pixels high at 96 dpi;
// DejaVu Sans at 11 pixels has that line. The dialog tests run with it unless a test
// sets another.
inline QFont referenceFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}
