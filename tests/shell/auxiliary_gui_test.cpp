// The about window, the help guide, the skin button, and the language switch
// over the windows of pictures, help and about.
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>

#include "platform/os/help_viewer.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "shell/about_window.h"
#include "shell/auxiliary_controller.h"
#include "shell/message_window.h"
#include "support/main_window_fixture.h"
#include "view/large_picture_window.h"
#include "view/multimedia_window.h"
#include "view/picture_controller.h"

using namespace morvane;
using namespace morvane::test;

namespace {

class Auxiliary : public MainWindowTest {};

// The captions run through the ten digits and then X, the one state in which no skin is active,
// before coming back to 0. Each press must change the button, the stored configuration byte and
// the skin object together.
TEST_F(Auxiliary, ElevenPressesGoRoundTheSkinsAndStoreEachOne) {
    // The byte has to be in the configuration file before Start(), since the form takes its first
    // skin from there: a stored '0' gives caption "0" and index 0.
    SetConfigByte(kSkinCharacterOffset, '0');
    MainWindow& form = Start();
    EXPECT_EQ(form.skinButton->text(), "0");
    EXPECT_EQ(form.State().SkinIndex, 0);
    // The list begins with "1" because the form already stands on "0"; the eleventh press, from X,
    // closes the circle.
    const QString expected[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "0"};
    for (const QString& caption : expected) {
        form.skinButton->click();
        EXPECT_EQ(form.skinButton->text(), caption);
        EXPECT_EQ(ConfigByte(36), caption.toLatin1().at(0));
        EXPECT_EQ(form.Skins().IsActive(), caption != "X");
        // The X step has no number to compare: toInt() on "X" gives 0, which would be mistaken for
        // the skin 0.
        if (caption != "X") {
            EXPECT_EQ(form.Skins().LoadedSkin(), caption.toInt());
        }
    }
    // After all these writes another byte of the same file still holds 'F', so storing a skin
    // leaves its neighbours alone.
    EXPECT_EQ(ConfigByte(25), 'F');

    // A configuration file that cannot be written: the message, the skin applied anyway.
    std::filesystem::remove(install_.File(kConfigurationFileName));
    form.skinButton->click();
    EXPECT_EQ(form.skinButton->text(), "1");
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back().Text, "Cannot open file \"Morvane_conf.ref\" for writing");
}

TEST_F(Auxiliary, HelpOpensTheGuideOfTheLanguageAtItsContents) {
    // The French guide is put in place and the English one is not; the second half of the test
    // depends on that absence.
    std::filesystem::copy_file(DataDir() + "/Morvane_FR.hlp", install_.File("Morvane_FR.hlp"));
    MainWindow& form = Start();
    form.helpButton->click();
    HelpViewer& help = form.Auxiliary().Help();
    ASSERT_TRUE(help.isVisible());
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_EQ(help.File(), QString::fromStdString(install_.File("Morvane_FR.hlp")));
    EXPECT_GT(help.Contents()->count(), 5);
    EXPECT_EQ(help.Browser()->textCursor().position(), 0);
    // The contents jump into the guide; back returns.
    help.Contents()->setCurrentRow(help.Contents()->count() - 1);
    // Selecting a row does not count as a click, so the test emits the list's signal itself to
    // make the jump happen.
    help.Contents()->itemClicked(help.Contents()->currentItem());
    EXPECT_TRUE(help.BackButton()->isEnabled());
    EXPECT_TRUE(help.FindNext(QStringLiteral("Clavier")));
    // A word the guide lacks must give false, otherwise the hit on "Clavier" would prove nothing.
    EXPECT_FALSE(help.FindNext(QStringLiteral("zqxwv")));
    help.close();

    // English looks for the English guide only; missing, the window goes down first.
    form.englishButton->click();
    form.helpButton->click();
    EXPECT_FALSE(help.isVisible());
    EXPECT_TRUE(form.isMinimized());
    // No message had appeared while the French guide was open, so the single one here comes from
    // the English attempt. The assertion also protects the [0] accesses that follow.
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Plain);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "Cannot open file " + install_.File("Morvane_Eng.hlp") + "\n\nError 13");
}

TEST_F(Auxiliary, AboutShowsTheNoticeInTheCurrentLanguage) {
    MainWindow& form = Start();
    form.aboutButton->click();
    AboutWindow& about = form.Auxiliary().About();
    ASSERT_TRUE(about.isVisible());
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8(" A propos de Morvane  V3.4 H"));
    EXPECT_TRUE(about.notice->toPlainText().startsWith(QString::fromUtf8(
        "\nMorvane permet de créer et d'utiliser de manière simple des bases de données.")));
    EXPECT_EQ(about.size(), QSize(443, 231));
    about.okButton->click();
    EXPECT_FALSE(about.isVisible());
    // The language changes while the about window is closed; the same window object must show the
    // English title and notice when it opens again.
    form.englishButton->click();
    form.aboutButton->click();
    EXPECT_EQ(about.windowTitle(), " About Morvane  V3.4 H");
    EXPECT_TRUE(
        about.notice->toPlainText().startsWith("\nWith Morvane you can easily create and use databases."));
    // The message box window exists from the start and is never shown.
    EXPECT_FALSE(form.Auxiliary().MessageBox().isVisible());
}

// Every text of these windows equals the other language's column after one
// switch, and the first language's after a second.
TEST_F(Auxiliary, LanguageSwitchReachesEveryPictureHelpAndAboutText) {
    MainWindow& form = Start();
    // The sequence of checks below is French, English, French, so it holds only if the form starts
    // in French.
    ASSERT_EQ(form.State().LanguageFlag, 'F');
    struct Window {
        const char* name;
        QWidget* widget;
    };
    // Each name is the key of a table of control texts, paired with the live window whose controls
    // that table describes.
    const Window windows[] = {{"TForm4", &form.Pictures().LargeView()},
                              {"TForm12", &form.Pictures().TenPictures()},
                              {"TForm15", &form.Auxiliary().MessageBox()}};
    // Reads from the live control what a table row describes. An empty control name means the
    // window itself, and a control that is not found gives a marker text, so the comparison fails
    // with a readable reason.
    auto textOf = [](QWidget* window, const ControlText& row) -> QString {
        QWidget* control =
            row.Control.empty() ? window : window->findChild<QWidget*>(QString::fromStdString(row.Control));
        if (!control) return QStringLiteral("<no control>");
        switch (row.Property) {
            case TextProperty::Hint:
                return control->toolTip();
            case TextProperty::ItemText:
                // The cast is unchecked: a row with ItemText must name a QTableWidget that has a
                // header item at that index.
                return static_cast<QTableWidget*>(control)->horizontalHeaderItem(row.Index)->text();
            case TextProperty::Caption:
                // Buttons keep their caption in text(), while other widgets are read through their
                // window title. A caption row for another kind of control, such as a label, would
                // need its own branch.
                if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
                return control->windowTitle();
            default:
                return {};
        }
    };
    auto check = [&](char flag) {
        for (const Window& w : windows) {
            // An empty table would let the loop pass without comparing anything. A failed ASSERT
            // leaves the lambda, not the test.
            ASSERT_FALSE(ControlTexts(w.name).empty()) << w.name;
            for (const ControlText& row : ControlTexts(w.name))
                EXPECT_EQ(textOf(w.widget, row), ToQString(row.For(flag))) << w.name << "." << row.Control;
        }
        EXPECT_EQ(form.Auxiliary().About().windowTitle(), ToQString(Text(TextId::AboutCaption, flag)));
        EXPECT_EQ(form.Auxiliary().Help().SearchBox()->placeholderText(),
                  ToQString(Text(TextId::HelpFind, flag)));
    };
    check('F');
    form.englishButton->click();
    check('E');
    form.frenchButton->click();
    check('F');
}

}  // namespace
