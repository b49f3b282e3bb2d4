/*
 * Starts the main window on a temporary installation and checks its controls, its session state
 * and the configuration file against fixed values. The configuration and registry are prepared
 * before Start, because the window takes its language, skin and install folder from them while
 * starting. Tests then click, resize or change the state and look again. Messages are collected by
 * the scripted dialogs, so a test can require exact texts or none at all.
 */
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <map>
#include <memory>

#include "base/configuration.h"
#include "base/field_rows.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "platform/os/registry.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/radio_group.h"
#include "support/main_window_fixture.h"
#include "support/scripted_dialog_service.h"
#include "support/test_files.h"

using namespace morvane;
using morvane::test::ReadBytes;
using morvane::test::TempDir;
using morvane::test::WriteBytes;

namespace {

// Needed for literals with accents, which are UTF-8 in this source; plain ASCII texts are compared
// directly.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Adds to the shared fixture of the same name a reader for the language byte as stored in the
// file, so tests can compare it with the flag held in memory.
class MainWindowTest : public test::MainWindowTest {
protected:
    char LanguageByte() const { return ConfigByte(kLanguageFlagOffset); }
};

// Everything a language switch may change, keyed by control.
std::map<QString, QString> VisibleTexts(MainWindow& form) {
    std::map<QString, QString> texts;
    texts["window"] = form.windowTitle();
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Controls without a name have no key of their own and would overwrite each other under
        // the empty one.
        if (w->objectName().isEmpty()) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
        // isVisibleTo asks whether the control would show if the form did, so the result reflects
        // the control's own hiding and not whether the form is on screen.
        texts[w->objectName()] = text + "|" + w->toolTip() + "|" + (w->isVisibleTo(&form) ? "v" : "h");
    }
    // The navigator's button hints are read by index and get keys of their own, nav0, nav1 and so
    // on.
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
        texts["nav" + QString::number(i)] = form.navigator->ButtonHint(i);
    return texts;
}

}  // namespace

TEST_F(MainWindowTest, ConfigurationBytesChooseLanguageAndSkin) {
    struct Case {
        char language, skin;
        char flagAfter;
        int skinIndex;
        const char* skinButton;
    };
    // The third case holds two unknown bytes: 'x' falls back to French and '#' to no skin, shown
    // as X with index 10. A digit is its own index, so '7' gives skin 7.
    for (const Case& c : {Case{'E', '0', 'E', 0, "0"}, Case{'F', 'X', 'F', 10, "X"},
                          Case{'x', '#', 'F', 10, "X"}, Case{'F', '7', 'F', 7, "7"}}) {
        SCOPED_TRACE(std::string("language byte ") + c.language + ", skin byte " + c.skin);
        WriteConfig(c.language, c.skin);
        MainWindow& form = Start();
        EXPECT_TRUE(dialogs_.Messages().empty());
        EXPECT_EQ(form.State().LanguageFlag, c.flagAfter);
        // The byte in the file must match the flag too, so an unknown 'x' is replaced by 'F' on
        // disk as well.
        EXPECT_EQ(LanguageByte(), c.flagAfter);
        EXPECT_EQ(form.keyLabel->text(), c.flagAfter == 'E' ? Q("Ciphering/Unciphering key ---->")
                                                            : Q("Clé de cryptage/décryptage ---->"));
        // Only the button leading to the other language is shown.
        EXPECT_EQ(form.frenchButton->isVisible(), c.flagAfter == 'E');
        EXPECT_EQ(form.englishButton->isVisible(), c.flagAfter == 'F');
        EXPECT_EQ(form.State().SkinIndex, c.skinIndex);
        EXPECT_EQ(form.skinButton->text(), c.skinButton);
        EXPECT_EQ(form.Skins().IsActive(), c.skinIndex < 10);
        if (c.skinIndex < 10) {
            EXPECT_EQ(form.Skins().LoadedSkin(), c.skinIndex);
        }
        EXPECT_EQ(form.State().InstallFolder, install_.Path().string() + "/");
        EXPECT_EQ(form.windowTitle(), "  Morvane  V3.4 H");
        // Destroys this window before the next case writes its configuration and starts another.
        // The reference form is invalid from here on.
        form_.reset();
    }
}

TEST_F(MainWindowTest, MissingConfigurationFile_EnglishMessageThenFrenchWithTheDesignedSkin) {
    std::filesystem::remove(ConfigFile());
    MainWindow& form = Start();
    // Reading fails first, then the attempt to store the default language. Both messages are in
    // English although the window ends up in French.
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Cannot open file \"Morvane_conf.ref\" for reading",
                                        "Cannot open file \"Morvane_conf.ref\" for writing"}));
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Plain);
    EXPECT_EQ(form.State().LanguageFlag, 'F');
    EXPECT_EQ(form.recordCountLabel->text(), "Nombre enregistr.");
    // Without a file the index is 0 but the button reads "1", unlike the configuration byte '0',
    // which gives index 0 and the text "0".
    EXPECT_EQ(form.State().SkinIndex, 0);
    EXPECT_EQ(form.skinButton->text(), "1");
    EXPECT_TRUE(form.Skins().IsActive());
    // The failed write must not leave a new configuration file behind.
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
}

TEST_F(MainWindowTest, MissingRegistryKey_FrenchMessageThenDefaultFolder) {
    // Points the registry at a file without the program's key, so the install folder cannot be
    // looked up.
    SetRegistryFile(registry_.File("empty.ini"));
    MainWindow& form = Start();
    // Stops the test here if there is no message, since the next lines read the first one.
    ASSERT_FALSE(dialogs_.Messages().empty());
    // Message texts hold one byte per accented letter (\xE9), unlike the window's Qt strings. The
    // install folder is kept the same way, so the UTF-8 default is converted before it is
    // compared.
    EXPECT_EQ(dialogs_.Messages()[0].Text, "La cl\xE9 App Paths\\Morvane_V3.4 n'existe pas");
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Plain);
    EXPECT_EQ(form.State().InstallFolder, Utf8ToAnsi(DefaultInstallFolder()));
    EXPECT_TRUE(form.State().InstallFolder.ends_with("/share/morvane/")) << form.State().InstallFolder;
}

TEST_F(MainWindowTest, InitialCommandState) {
    WriteConfig('F', '1');
    MainWindow& form = Start();
    // These three lists together cover the numbers 1 to 25 once each: commands usable without a
    // database, commands that need more first, and numbers with no button, for which ToolbarButton
    // returns null.
    for (int n : {1, 22, 2, 3, 5, 6, 24, 20, 7, 23}) EXPECT_TRUE(form.ToolbarButton(n)->isEnabled()) << n;
    for (int n : {9, 10, 21, 16, 17, 19, 11, 13, 14}) EXPECT_FALSE(form.ToolbarButton(n)->isEnabled()) << n;
    for (int n : {4, 8, 12, 15, 18, 25}) EXPECT_EQ(form.ToolbarButton(n), nullptr) << n;
    const QWidget* hidden[] = {form.columnSearchBox,     form.databaseSearchBox,  form.columnSearchLabel,
                               form.databaseSearchLabel, form.columnSearchButton, form.databaseSearchButton,
                               form.openPicturesButton,  form.searchNextButton,   form.abandonSearchButton,
                               form.filterArgumentBox,   form.pictureCountLabel,  form.readOnlyLabel,
                               form.removeFilterButton,  form.allRecordsButton,   form.abandonButton};
    for (const QWidget* w : hidden) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // The casts give the list a single element type, without which it could not be deduced from
    // different widget classes.
    for (const QWidget* w :
         {static_cast<QWidget*>(form.applyFilterButton), static_cast<QWidget*>(form.picturesOnlyButton),
          static_cast<QWidget*>(form.grid), static_cast<QWidget*>(form.welcomePicture)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(form.filterModeGroup->isEnabled());
    EXPECT_EQ(form.filterModeGroup->ItemIndex(), 0);

    const SessionState& s = form.State();
    // The flags are joined with "or", so the check passes only if all four are off.
    EXPECT_FALSE(s.DatabaseOpen || s.FilterActive || s.PicturesOnly || s.GridExtended);
    // The filter starts as the beginning of a condition on F01, with its quote still open.
    EXPECT_EQ(s.FilterText, "F01='");
    EXPECT_EQ(s.OutputChoice, 5);
    EXPECT_EQ(s.ReadOnlyMark, '\0');
    for (int i = 0; i < kUserFieldCount; ++i) EXPECT_TRUE(form.FieldRowAt(i).Label->text().isEmpty());
    // The grid has all its 23 columns before any database is open; only the rows are missing.
    EXPECT_EQ(form.gridModel->columnCount(), 23);
    EXPECT_EQ(form.gridModel->rowCount(), 0);
    EXPECT_EQ(form.grid->width(), 361);
    EXPECT_EQ(form.navigator->width(), 203);
}

TEST_F(MainWindowTest, FieldRowsFollowTheirTable) {
    WriteConfig('F', '1');
    MainWindow& form = Start();
    const std::string layoutNames[][3] = {{"Label1", "DBEdit1", "Edit3"},
                                          {"Label12", "DBEdit12", "Edit6"},
                                          {"Label16", "DBEdit13", "Edit16"},
                                          {"Label30", "DBMemo1", "Edit28"}};
    // Each entry goes with the line of layoutNames at the same place. Control numbers do not
    // follow field numbers: field index 11 has Label16 and DBEdit13, so a row wired to a
    // neighbour's control would show up here.
    const int fields[] = {0, 3, 11, 21};
    for (int k = 0; k < 4; ++k) {
        const FieldRow& row = form.FieldRowAt(fields[k]);
        EXPECT_EQ(row.Label->objectName().toStdString(), layoutNames[k][0]);
        EXPECT_EQ(row.EditorWidget()->objectName().toStdString(), layoutNames[k][1]);
        EXPECT_EQ(row.FilterBox->objectName().toStdString(), layoutNames[k][2]);
        EXPECT_EQ(row.GridColumn, fields[k]);
        EXPECT_EQ(row.Label->toolTip(), QString::fromStdString(FieldName(fields[k])));
    }
    // Rows 24 pixels apart, in field order.
    EXPECT_EQ(form.FieldRowAt(5).Label->y() - form.FieldRowAt(4).Label->y(), 24);
    // F22 is the memo field and has no pick list, while the editor of F23 exists but stays hidden.
    EXPECT_EQ(form.FieldRowAt(21).PickList, nullptr);
    EXPECT_NE(form.FieldRowAt(21).Memo, nullptr);
    EXPECT_FALSE(form.FieldRowAt(22).Editor->isVisible());
    EXPECT_EQ(form.FieldRowAt(22).Editor->objectName(), "DBEdit11");
    EXPECT_EQ(form.FieldRowAt(0).Editor->palette().color(QPalette::Base), QColor(0xC3, 0xF4, 0xFD));
    EXPECT_EQ(form.FieldRowAt(21).Memo->palette().color(QPalette::Base), QColor(0xE6, 0x91, 0x52));
    EXPECT_EQ(form.FieldRowAt(2).Editor->height(), 17);
    EXPECT_EQ(form.FieldRowAt(1).Editor->height(), 21);
    EXPECT_EQ(form.keyBox->maxLength(), 6);
    EXPECT_EQ(form.keyBox->echoMode(), QLineEdit::Password);
}

TEST_F(MainWindowTest, LanguageSwitchRoundTrip) {
    WriteConfig('F', 'X');
    MainWindow& form = Start();
    // Opening a database records the type in the editor hint; F05 is a number field here.
    form.FieldRowAt(4).Editor->setToolTip(Q("Valeur numérique"));
    // Only the title text is set; no database is open. The switch therefore rebuilds the title
    // without this path, as checked below.
    form.setWindowTitle("  Morvane  V3.4 H                  /data/b.xml");
    const auto french = VisibleTexts(form);

    form.englishButton->click();
    EXPECT_EQ(form.State().LanguageFlag, 'E');
    EXPECT_EQ(LanguageByte(), 'E');
    EXPECT_EQ(form.windowTitle(), "  Morvane  V3.4 H");
    // The switch must translate the hint according to the field's type: F05 keeps its number hint
    // while its neighbour F06 gets the text one.
    EXPECT_EQ(form.FieldRowAt(4).Editor->toolTip(), "Numerical value");
    EXPECT_EQ(form.FieldRowAt(5).Editor->toolTip(), "Text  (Double-click to edit)");
    EXPECT_EQ(form.FieldRowAt(21).Memo->toolTip(), "Text  (Double-click to edit)");
    EXPECT_EQ(form.openButton->toolTip(), "Open an existing data base");
    EXPECT_EQ(form.FieldRowAt(12).SortButton->toolTip(), "Order records according to this field");
    EXPECT_EQ(form.FieldRowAt(16).FilterBox->toolTip(), "Filter to use for this field");
    EXPECT_EQ(form.filterModeGroup->title(), "Filter ");
    EXPECT_EQ(form.navigator->ButtonHint(5), "Suppress record");
    EXPECT_EQ(form.skinButton->toolTip(), "Skin number\n(X = not skinned)");
    EXPECT_TRUE(form.frenchButton->isVisible());
    EXPECT_FALSE(form.englishButton->isVisible());

    form.frenchButton->click();
    EXPECT_EQ(LanguageByte(), 'F');
    auto back = VisibleTexts(form);
    back["window"] = french.at("window");  // the path is shown again only by the next opening
    // Compares the whole map, so one text, hint or visibility that does not return to its first
    // state is enough to fail.
    EXPECT_EQ(back, french);
    EXPECT_EQ(form.FieldRowAt(4).Editor->toolTip(), Q("Valeur numérique"));
    EXPECT_EQ(form.keyBox->toolTip(), Q("Saisir la clé de cryptage (6 digits alphanumériques)"));
    EXPECT_EQ(form.navigator->ButtonHint(9), Q("Rafraîchir les données"));
    EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(MainWindowTest, SwitchWithoutWritableConfiguration_TextsSwitchAndTheFlagIsNotStored) {
    WriteConfig('F', 'X');
    MainWindow& form = Start();
    // Removed only after the start, so the window has read its settings normally and just the
    // storing of the new flag fails.
    std::filesystem::remove(ConfigFile());
    form.englishButton->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open file \"Morvane_conf.ref\" for writing"});
    // The texts have changed although the flag could not be stored.
    EXPECT_EQ(form.readOnlyLabel->text(), "Read only");
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
}

TEST_F(MainWindowTest, ResizeKeepsTheGridWidthOfItsMode) {
    WriteConfig('F', 'X');
    MainWindow& form = Start();
    form.resize(1200, 700);
    EXPECT_EQ(form.grid->width(), 361);
    // Setting the flag moves nothing by itself; the grid takes the width of its mode at the next
    // resize.
    form.State().GridExtended = true;
    form.resize(1300, 700);
    EXPECT_EQ(form.grid->width(), form.width() - 30);
    form.resize(1250, 700);
    // In extended mode the grid follows the window less 30 pixels: 1250 - 30 = 1220. In normal
    // mode it returns to 361 whatever the window's width.
    EXPECT_EQ(form.grid->width(), 1220);
    form.State().GridExtended = false;
    form.resize(1400, 700);
    EXPECT_EQ(form.grid->width(), 361);
}
