// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog at the desktops' fonts: it grows with its text, every text fits its
// control, and the preview keeps its pixel rules in the larger box.
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ReferenceFont.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTranslator>

#include <iostream>

namespace {

// A font and, optionally, a language to open the dialog in. The size is a double because the
// reference rows use 8.25 points.
struct FontRow
{
    const char *name;
    const char *family;
    double points;
    // "de" or "fr" for the dialog in that language, else English.
    const char *language = nullptr;
};

void PrintTo(const FontRow &row, std::ostream *out)
{
    *out << row.name;
}

// The desktop font for the life of a test, and the reference font again after it.
class DesktopFont
{
public:
    // Sets the font for the whole application, so it has to be made before the dialog whose layout
    // is to follow it.
    explicit DesktopFont(const FontRow &row)
    {
        QFont font(QLatin1String(row.family));
        font.setPointSizeF(row.points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(referenceFont()); }
};

// Installs the built-in translation for the life of the object. Like the font, it must come before
// the dialog, whose texts are expected to be translated from the start.
class Language
{
public:
    explicit Language(const char *language)
    {
        // No language means English: nothing is installed, loaded stays false, and removing the
        // translator in the destructor then has no effect.
        if (!language)
            return;
        // The file comes from the program's built-in resources: "de" gives :/i18n/vorlix_de.qm. A
        // failed load is only recorded in loaded; it is for the test to notice.
        loaded = m_translator.load(QStringLiteral(":/i18n/vorlix_%1.qm").arg(QLatin1String(language)));
        QCoreApplication::installTranslator(&m_translator);
    }
    // Runs before m_translator itself is destroyed, so the application never holds a pointer to a
    // translator that is gone.
    ~Language() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded = false;

private:
    QTranslator m_translator;
};

::testing::AssertionResult labelFits(QLabel *label, const QString &text)
{
    // The text stays on the label after the check, so a caller that needs the old text must set it
    // again.
    label->setText(text);
    const QFontMetrics metrics = label->fontMetrics();
    // A framed label keeps half an "x" free on the side its text is aligned to.
    const int indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const QRect room = label->contentsRect();
    const int width = metrics.horizontalAdvance(text) + indent;
    // An exact fit is enough here, while buttonFits() wants at least one pixel of width to spare.
    if (width <= room.width() && metrics.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label->objectName().toStdString() << " \"" << text.toStdString()
                                         << "\" needs " << width << "x" << metrics.height() << " in " << room.width()
                                         << "x" << room.height();
}

::testing::AssertionResult buttonFits(QPushButton *button)
{
    QStyleOptionButton option;
    // Takes the button's size, state and font into the option, from which the style then works out
    // the room left for the text inside its borders. That room differs between styles, so it
    // cannot be read off the button's size.
    option.initFrom(button);
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    const int width = metrics.horizontalAdvance(button->text());
    if (width < room.width() && metrics.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << button->text().toStdString() << "\" needs " << width << "x"
                                         << metrics.height() << " in " << room.width() << "x" << room.height();
}

class DialogAtFont : public ::testing::TestWithParam<FontRow>
{ };

// The order of the locals matters: font and language are in place when the dialog is built, and
// since C++ destroys locals in reverse, the dialog is gone before the translator is removed and
// the reference font restored.
TEST_P(DialogAtFont, EveryTextFitsItsControlAndTheDialogHoldsThemAll)
{
    const FontRow row = GetParam();
    const DesktopFont font(row);
    const Language language(row.language);
    if (row.language) {
        ASSERT_TRUE(language.loaded) << "no built-in translation for " << row.language;
    }
    OpenDialog dialog(distinctPicture(12, 9));
    frmVorlix &form = dialog.form();
    // A font that is not installed would be stood in for without a word ("Sans" is
    // fontconfig's alias, whatever it names).
    if (QLatin1String(row.family) != QLatin1String("Sans")) {
        ASSERT_EQ(QFontInfo(form.font()).family(), QLatin1String(row.family))
            << "is the font installed? (scripts/install-deps test)";
    }

    // The size at the reference font is a lower bound: a smaller font, such as the 8-point row,
    // must not shrink the dialog below it.
    EXPECT_GE(form.width(), 228);
    EXPECT_GE(form.height(), 198);
    // Direct children only, because geometry() is in the parent's coordinates; a deeper child's
    // rectangle would be measured from the wrong origin. Hidden controls are left out, as they
    // take no visible room.
    for (QWidget *control : form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            EXPECT_TRUE(form.rect().contains(control->geometry())) << control->objectName().toStdString();
        }
    }

    EXPECT_TRUE(buttonFits(dialog.okButton()));
    EXPECT_TRUE(buttonFits(dialog.cancelButton()));
    auto *caption = dialog.control<QLabel>("Label2");
    EXPECT_TRUE(labelFits(caption, caption->text()));
    // The longest value, the longest without a sign and a short negative one. labelFits() leaves
    // "-1" on the label.
    for (const char *value : {"-100", "100", "-1"})
        EXPECT_TRUE(labelFits(dialog.valueLabel(), QLatin1String(value)));

    // The spiral keeps its 100-pixel radius: a larger box shows more of its arms.
    dialog.scrollBar()->setValue(160);
    EXPECT_TRUE(dialog.previewShows(60));

    // The line printed from here on checks nothing. It records the font really used and how much
    // room was left, for comparing desktops. At 96 pixels to the inch, 15 twips are one pixel, so
    // the "px per 15 twips" figure reads as the dialog's scale.
    const QFontInfo used(form.font());
    std::cout << "[font] " << row.name << ": " << used.family().toStdString() << " " << used.pointSizeF() << " pt, "
              << QFontMetrics(form.font()).height() << " px line, " << form.twips().pixelsPerTwip() * 15
              << " px per 15 twips, client " << form.width() << "x" << form.height() << ", preview "
              << dialog.preview()->width() << ", OK/Cancel " << dialog.okButton()->width() << "x"
              << dialog.okButton()->height() << ", \"" << caption->text().toStdString() << "\" "
              << caption->fontMetrics().horizontalAdvance(caption->text()) << " of " << caption->contentsRect().width()
              << ", \"-100\" " << dialog.valueLabel()->fontMetrics().horizontalAdvance(QStringLiteral("-100")) << " of "
              << dialog.valueLabel()->contentsRect().width() << "\n";
}

// The German and French rows at 8.25 points try longer captions, such as "Abbrechen", at the
// reference size; the later ones combine them with a larger desktop font.
INSTANTIATE_TEST_SUITE_P(
    Fonts, DialogAtFont,
    ::testing::Values(FontRow{"DejaVu8", "DejaVu Sans", 8}, FontRow{"DejaVu9", "DejaVu Sans", 9},
                      FontRow{"DejaVu10", "DejaVu Sans", 10}, FontRow{"DejaVu11", "DejaVu Sans", 11},
                      FontRow{"DejaVu12", "DejaVu Sans", 12}, FontRow{"DejaVu14", "DejaVu Sans", 14},
                      FontRow{"DejaVu16", "DejaVu Sans", 16}, FontRow{"GnomeCantarell11", "Cantarell", 11},
                      FontRow{"KdeNotoSans10", "Noto Sans", 10}, FontRow{"XfceSans10", "Sans", 10},
                      FontRow{"NotoSans16", "Noto Sans", 16}, FontRow{"GermanReference", "DejaVu Sans", 8.25, "de"},
                      FontRow{"FrenchReference", "DejaVu Sans", 8.25, "fr"},
                      FontRow{"GermanCantarell11", "Cantarell", 11, "de"},
                      FontRow{"FrenchNotoSans10", "Noto Sans", 10, "fr"}),
    [](const auto &info) { return std::string(info.param.name); });

// Shares its suite name with the parameterized tests, which GoogleTest keeps apart by the prefix
// "Fonts/". It sets no font and relies on the reference font being in force, which DesktopFont
// restores after each row.
TEST(DialogAtFont, AtTheReferenceFontKeepsTheTableSize)
{
    OpenDialog dialog(distinctPicture(12, 9));
    EXPECT_EQ(QFontMetrics(dialog.form().font()).height(), 13);
    EXPECT_EQ(dialog.form().size(), QSize(228, 198));
}

// The texts expected in one language, as UTF-8; a null language stands for English with no
// translator installed.
struct LanguageRow
{
    const char *name;
    const char *language;
    const char *ok;
    const char *cancel;
    const char *caption;
    const char *scrollBarName;
};

void PrintTo(const LanguageRow &row, std::ostream *out)
{
    *out << row.name;
}

class DialogInLanguage : public ::testing::TestWithParam<LanguageRow>
{ };

// loaded is not checked here, because a missing translation would leave the English texts and fail
// the comparisons. The window title is expected to be the same in every language.
TEST_P(DialogInLanguage, ShowsTheTranslatedTextsAndKeepsTheTitle)
{
    const LanguageRow row = GetParam();
    const Language language(row.language);
    OpenDialog dialog(distinctPicture(12, 9));
    EXPECT_EQ(dialog.form().windowTitle(), QStringLiteral("Vorlix..."));
    EXPECT_EQ(dialog.okButton()->text(), QString::fromUtf8(row.ok));
    EXPECT_EQ(dialog.cancelButton()->text(), QString::fromUtf8(row.cancel));
    EXPECT_EQ(dialog.control<QLabel>("Label2")->text(), QString::fromUtf8(row.caption));
    EXPECT_EQ(dialog.scrollBar()->accessibleName(), QString::fromUtf8(row.scrollBarName));
}

// "OK" is the same in all three languages, so it takes the other texts to show that a translation
// is in use. The French caption has a space before its colon, which counts in the comparison.
INSTANTIATE_TEST_SUITE_P(
    Languages, DialogInLanguage,
    ::testing::Values(LanguageRow{"English", nullptr, "OK", "Cancel", "Vorlix Value:", "Vorlix Value"},
                      LanguageRow{"German", "de", "OK", "Abbrechen", "Vorlix-Wert:", "Vorlix-Wert"},
                      LanguageRow{"French", "fr", "OK", "Annuler", "Valeur Vorlix :", "Valeur Vorlix"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
