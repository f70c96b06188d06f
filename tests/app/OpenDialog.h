// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frmVorlix.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

class PictureBox;
class QLabel;
class QPushButton;
class ScrollBar;

// The dialog as the program opens it: a picture written to a private folder, loaded
// with Form_Load and the window shown and active, with its controls reached by name.
class OpenDialog
{
public:
    explicit OpenDialog(const QImage &picture);
    // The same for a file's own bytes, under name.
    OpenDialog(const QByteArray &file, const QString &name);
    OpenDialog(const OpenDialog &) = delete;
    OpenDialog &operator=(const OpenDialog &) = delete;

    frmVorlix &form() { return m_form; }
    const QImage &picture() const { return m_picture; }
    const QString &path() const { return m_path; }
    QByteArray fileBytes() const;
    QByteArray originalBytes() const { return m_originalBytes; }

    ScrollBar *scrollBar();
    PictureBox *preview();
    PictureBox *progressBox();
    PictureBox *progressStrip();
    QPushButton *okButton();
    QPushButton *cancelButton();
    QLabel *valueLabel();

    template<typename Control> Control *control(const char *name)
    {
        return m_form.findChild<Control *>(QLatin1String(name));
    }

    // The preview box holds exactly literalSpiral's black pixels for this twist, on its
    // back colour; otherwise names the first differing pixel.
    ::testing::AssertionResult previewShows(double twist);

    // Runs action from inside the application's own event loop, as main() runs the
    // dialog, and answers the status the program would end with. A loop still running
    // after a deadline ends with NoExit, so a dialog that never ends fails, not hangs.
    static constexpr int NoExit = -1000;
    static int exitStatusAfter(const std::function<void()> &action);

private:
    void open();

    QTemporaryDir m_folder;
    QImage m_picture;
    QString m_path;
    QByteArray m_originalBytes;
    frmVorlix m_form;
};
