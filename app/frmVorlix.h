#pragma once

#include "Form.h"

#include "RuntimeError.h"

#include <array>
#include <optional>

class PictureBox;
class QLabel;
class QPushButton;
class ScrollBar;

// The filter dialog: a scroll bar for the twist value with its preview and read-out,
// OK to swirl the picture and write it back, Cancel to leave it as it was.
class frmVorlix : public Form
{
    Q_OBJECT

public:
    frmVorlix();

    // Start-up with the command-line text as the picture's path: loads the picture
    // into both working surfaces and draws the first preview. Throws RuntimeError when
    // the picture cannot be loaded.
    void Form_Load(const QString &commandLine);

private:
    void createControls();
    void Command1_Click(int Index);
    void HScroll1_Change();
    // The value read-out: the preview and the label.
    void showTwistValue();
    double twistValue() const;
    void Draw_Vorlix(const double &Angle);
    void Render_Vorlix(const double &Angle);
    void swirlAndSave(const double &Angle);
    void lockForRender(bool locked);

    QString PicturePath;
    PictureBox *VorlixPic = nullptr;
    ScrollBar *HScroll1 = nullptr;
    PictureBox *ProgressB = nullptr;
    PictureBox *Progress = nullptr;
    std::array<QPushButton *, 2> Command1{};
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    PictureBox *Source = nullptr;
    PictureBox *Dest = nullptr;
    std::optional<RuntimeError> m_noMemoryToSwirl;
};
