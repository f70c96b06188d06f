// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Form.h"
#include "OldContents.h"
#include "Picture.h"
#include "RuntimeError.h"

#include <array>
#include <optional>

class PictureBox;
class ProgressBox;
class QLabel;
class QPushButton;
class ScrollBar;

// The filter dialog: a scroll bar for the twist value with its preview and read-out,
// OK to swirl the picture and write it back, Cancel to leave it as it was.
//
// The dialog, its controls, its event handlers and its two procedures keep the names
// of the form designer's convention: frm for the form, controls by kind and number
// (HScroll1, Command1, Label1) or by role (Source, Dest, Progress, VorlixPic), events as
// Control_Event (Form_Load, Command1_Click), procedures as Verb_Noun (Draw_Vorlix,
// Render_Vorlix), as do the platform calls they make (LoadPicture, SavePicture,
// SetPixelV). Everything else, here and below, is Qt's camelCase.
class frmVorlix : public Form
{
    Q_OBJECT

public:
    // oldPicture: what OK's save does with the picture it replaces.
    explicit frmVorlix(OldContents oldPicture = OldContents::Dropped);

    // Everything the first paint needs that can run out of memory inside Qt, done while
    // nothing else takes memory: before the picture is read. Throws std::bad_alloc,
    // after which Qt is not sound enough to go on.
    void prepareFirstPaint();

    // Start-up with the command-line text as the picture's path: loads the picture
    // into both working surfaces and draws the first preview. Throws RuntimeError when
    // the picture cannot be loaded.
    void Form_Load(const QString &commandLine);

private:
    void createControls();
    void layOutControls();
    void Command1_Click(int Index);
    void HScroll1_Change();
    // The value read-out: the preview and the label.
    void showTwistValue();
    double twistValue() const;
    void Draw_Vorlix(const double &Angle);
    void Render_Vorlix(const double &Angle);
    void swirlAndSave(const double &Angle);
    void lockForRender(bool locked);
    void showProgress(double percent);

    QString PicturePath;
    // The picture as read, but for its working pixels, which Source and Dest hold: the
    // file's kind, its deep samples and its auxiliary pictures, for the save.
    Picture m_picture;
    OldContents m_oldPicture;
    PictureBox *VorlixPic = nullptr;
    ScrollBar *HScroll1 = nullptr;
    ProgressBox *ProgressB = nullptr;
    PictureBox *Progress = nullptr;
    std::array<QPushButton *, 2> Command1{};
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    PictureBox *Source = nullptr;
    PictureBox *Dest = nullptr;
    std::optional<RuntimeError> m_noMemoryToSwirl;
};
