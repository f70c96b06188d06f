// SPDX-License-Identifier: GPL-3.0-or-later
// The filter under a dark desktop palette, for checking by eye (scripts/screenshots)
// that the preview, its spiral and the progress strip stay visible on a dark theme.
// Without a platform theme Qt would always run this build light.
#include "RunDialog.h"
#include "frmVorlix.h"

#include <QApplication>
#include <QPalette>

#include <cstdio>

namespace {
QPalette darkPalette()
{
    const QColor window(0x35, 0x35, 0x35), button(0x45, 0x45, 0x45), base(0x23, 0x23, 0x23), text(0xee, 0xee, 0xee);
    // Qt derives the bevel shades from the button and window colours.
    QPalette palette(button, window);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: themed_vorlix PICTURE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setPalette(darkPalette());

    frmVorlix form;
    form.prepareFirstPaint();
    return RunDialog(form, path);
}
