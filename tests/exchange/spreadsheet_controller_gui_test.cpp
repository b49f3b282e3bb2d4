// The spreadsheet commands of the main window, driven through their toolbar
// buttons with scripted dialogs and clicks in the sheet chooser.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "base/texts.h"
#include "exchange/sheet_chooser_window.h"
#include "exchange/spreadsheet_controller.h"
#include "exchange_fixture.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/workbook/workbook.h"
#include "support/main_window_fixture.h"
#include "support/sheet_files.h"

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;
using exchange::test_support::FolderNames;
using exchange::test_support::Row;

namespace {

// The commands run to their end inside click(), so a test cannot act between two steps. Play
// installs a hook on the scripted dialogs' event processing, and the command itself calls it while
// the chooser or the progress display is up. Hence the order in the tests: Play, queue the file
// name, click, then check.
class Spreadsheet : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        InstallDataFiles({"Morvane_par.ref", "Morvane_xml.ref"});
    }

    // The workbook goes into the database folder, not the install folder, so creating one does not
    // disturb the listings that tests take of the install folder.
    std::string Workbook(const std::string& name, const SheetTexts& rows) {
        WriteSheet(db_.File(name), rows);
        return db_.File(name);
    }

    // Plays the user: in the sheet chooser, choose; while the long operation
    // shows itself, note its caption and abandon when asked to.
    void Play(std::function<void(SheetChooserWindow&)> choose, bool abandon = false) {
        // The arguments are captured by value because the hook outlives this call. It stays in
        // place for later commands until another Play replaces it.
        dialogs_.OnProcessEvents = [this, choose, abandon] {
            MainWindow& form = Form();
            SheetChooserWindow& chooser = form.Spreadsheet().SheetChooser();
            // The chooser is looked at first, and the return keeps such a pass from being taken
            // for part of the long operation.
            if (chooser.isVisible()) {
                chooserLabel_ = FromQString(chooser.sheetCountLabel->text());
                // The hook may run more than once while the chooser is open. Clearing keeps one
                // copy of the names, those of the latest pass.
                chooserNames_.clear();
                for (int i = 0; i < chooser.sheetList->count(); ++i)
                    chooserNames_.push_back(chooser.sheetList->item(i)->text().toStdString());
                choose(chooser);
                return;
            }
            if (!form.abandonButton->isVisible()) return;
            // Captions add up over passes and over the commands of a test, so tests look at the
            // front for the first one shown.
            captions_.push_back(FromQString(form.operationLabel->text()));
            if (abandon) form.abandonButton->click();
        };
    }

    // Has the signature Play expects, so it can be passed by name as the plain "accept the first
    // sheet" user.
    static void Import(SheetChooserWindow& chooser) { chooser.importButton->click(); }

    void ExpectIdle() {
        MainWindowTest::ExpectIdle();
        EXPECT_FALSE(Form().Spreadsheet().SheetChooser().isVisible());
    }

    std::string chooserLabel_;
    std::vector<std::string> chooserNames_;
    std::vector<std::string> captions_;
};

// The empty fourth row separates the two import types. The standard type stops there and gives 2
// records, Dupont and Durand; the special type up to row 5 gives 4, the empty row and the last one
// included.
const SheetTexts kClients{{"Nom", "Ville"}, {"Dupont", "Paris"}, {"Durand", "Lyon"}, {}, {"after the gap"}};

}  // namespace

TEST_F(Spreadsheet, ImportClosesTheDatabaseAndMakesANewOneFromTheChosenSheet) {
    MainWindow& form = Start();
    // A database is open beforehand, so that the import can be seen to close it.
    Open(MakeDatabase("Open", {{0, "A"}, {1, "B"}}, {}));
    ASSERT_TRUE(form.State().DatabaseOpen);
    const std::string book = Workbook("Clients.xlsx", kClients);
    Play(Import);
    dialogs_.QueueFileName(book);
    form.importSheetButton->click();

    EXPECT_FALSE(form.State().DatabaseOpen);
    const auto& chooser = dialogs_.FileRequests().back().Choice;
    EXPECT_EQ(chooser.Title, "Choix du fichier Excel \xE0 importer");
    EXPECT_NE(chooser.Filter.find("*.xlsx;*.xls;*.ods"), std::string::npos);
    // An import starts its file dialog in the install folder, which is also where the new database
    // is made. An append leaves the initial folder empty.
    EXPECT_EQ(chooser.InitialFolder, form.State().InstallFolder);
    EXPECT_EQ(chooserNames_, std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(chooserLabel_,
              "Le classeur Excel selectionn\xE9 contient 1 feuille.\nSelectionnez la, et cliquez "
              "sur \"Importer\"");
    EXPECT_EQ(captions_.front(), "Importation fichier Excel...");
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Information);
    EXPECT_EQ(
        dialogs_.Messages().back().Text,
        "Le fichier \n\"" + book +
            "\" \na \xE9t\xE9 import\xE9.\n\nIl contenait 2 fiches.\n\nVous pouvez \xE0 pr\xE9sent ouvrir "
            "la base de donn\xE9"
            "es \n\"" +
            Install("Clients.xml") + "\".");
    ExpectIdle();
    // Opening the new database through the window shows that its data and parameter files fit
    // together, which the message alone would not prove.
    Open(Install("Clients.xml"));
    ASSERT_TRUE(form.State().DatabaseOpen);
    EXPECT_EQ(form.gridModel->rowCount(), 2);

    // The special type, up to row 5, takes the empty row and the one below it.
    form.closeDatabaseButton->click();
    // Both files have to go, since an import refuses to run when either of them exists.
    fs::remove(Install("Clients.par"));
    fs::remove(Install("Clients.xml"));
    Play([](SheetChooserWindow& c) {
        // Item 1 of the group is the special type. The 5 is a sheet row number with the labels as
        // row 1, so rows 2 to 5 are taken, 4 records.
        c.importTypeGroup->Item(1)->click();
        c.lastRowBox->setText("5");
        c.importButton->click();
    });
    dialogs_.QueueFileName(book);
    form.importSheetButton->click();
    const auto rows = exchange::test_support::ReadRows(Install("Clients.xml"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][0], "after the gap");
}

TEST_F(Spreadsheet, CancelDamagedWorkbookAndAbandonLeaveNoNewFile) {
    MainWindow& form = Start();
    // Taken before the first command. Each way of giving up below must bring the folder back to
    // this same listing.
    const auto before = FolderNames(install_.Path());
    const std::string book = Workbook("Clients.xlsx", kClients);

    Play([](SheetChooserWindow& c) { c.cancelButton->click(); });
    dialogs_.QueueFileName(book);
    form.importSheetButton->click();
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_EQ(FolderNames(install_.Path()), before);
    // The cancellation must not linger in the window's state, where it could affect the next
    // command.
    EXPECT_FALSE(form.State().SheetChoiceCancelled);

    // The close box cancels too, and so does Import with no sheet selected.
    Play([](SheetChooserWindow& c) { c.close(); });
    dialogs_.QueueFileName(book);
    form.importSheetButton->click();
    Play([](SheetChooserWindow& c) {
        // A list widget keeps its current row apart from its selection, so both are cleared to
        // leave the chooser with no sheet at all.
        c.sheetList->clearSelection();
        c.sheetList->setCurrentRow(-1);
        c.importButton->click();
    });
    dialogs_.QueueFileName(book);
    form.importSheetButton->click();
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_EQ(FolderNames(install_.Path()), before);

    // The first four bytes are those of a ZIP archive, so a look at the signature alone would
    // accept the file. What follows is no archive, and the failure has to be found beyond the
    // signature.
    WriteBytes(db_.File("Broken.xlsx"), "PK\x03\x04 not really a workbook");
    dialogs_.QueueFileName(db_.File("Broken.xlsx"));
    form.importSheetButton->click();
    // Exactly one message: the three cancelled imports before it said nothing.
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Error);
    EXPECT_NE(dialogs_.Messages().back().Text.find(db_.File("Broken.xlsx")), std::string::npos);
    EXPECT_EQ(FolderNames(install_.Path()), before);

    // Enough rows for the operation to process events while its abandon button is visible. Without
    // such a pass the hook could not click it.
    SheetTexts many{{"Nom"}};
    for (int i = 0; i < 3000; ++i) many.push_back({"r" + std::to_string(i)});
    Play(Import, true);
    dialogs_.QueueFileName(Workbook("Many.xlsx", many));
    form.importSheetButton->click();
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    // A caption was noted, so the operation had started and was stopped on its way, rather than
    // being cancelled in the chooser.
    EXPECT_FALSE(captions_.empty());
    EXPECT_EQ(FolderNames(install_.Path()), before);
    ExpectIdle();
}

TEST_F(Spreadsheet, AppendAddsTheRowsToTheDatabaseThatWasOpen) {
    MainWindow& form = Start();
    EXPECT_FALSE(form.appendSheetButton->isEnabled());
    const std::string xml = MakeDatabase("Base", {{0, "Nom"}, {1, "Ville"}}, {Row({{0, "Martin"}})});
    Open(xml);
    ASSERT_TRUE(form.appendSheetButton->isEnabled());
    Play(Import);
    dialogs_.QueueFileName(Workbook("More.xlsx", kClients));
    form.appendSheetButton->click();

    // The append closes the database it adds to, and the button goes back to disabled along with
    // it.
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_FALSE(form.appendSheetButton->isEnabled());
    EXPECT_TRUE(dialogs_.FileRequests().back().Choice.InitialFolder.empty());
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Information);
    // The message counts the 2 rows added, not the 3 that the database then holds.
    EXPECT_NE(dialogs_.Messages().back().Text.find("Il contenait 2 fiches."), std::string::npos);
    const auto rows = exchange::test_support::ReadRows(xml);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Row({{0, "Martin"}}));
    EXPECT_EQ(rows[2], Row({{0, "Durand"}, {1, "Lyon"}}));
    ExpectIdle();

    // Abandoned: the file stays as it was.
    Open(xml);
    // The first append closed the database, so it was opened again. The bytes are read after that,
    // so that the comparison covers the append alone.
    const std::string saved = ReadBytes(xml);
    SheetTexts many{{"Nom"}};
    for (int i = 0; i < 3000; ++i) many.push_back({"r" + std::to_string(i)});
    Play(Import, true);
    dialogs_.QueueFileName(Workbook("Many.xlsx", many));
    form.appendSheetButton->click();
    EXPECT_EQ(ReadBytes(xml), saved);
    ExpectIdle();
}

TEST_F(Spreadsheet, ExportWritesTheWorkbookBesideTheDataFileOnce) {
    MainWindow& form = Start();
    EXPECT_FALSE(form.exportSheetButton->isEnabled());
    const std::string xml =
        MakeDatabase("Base", {{0, "Nom"}, {1, "Ville"}}, {Row({{0, "Dupont"}, {1, "Paris"}})});
    Open(xml);
    ASSERT_TRUE(form.exportSheetButton->isEnabled());
    // An export shows no sheet chooser, so the choice does nothing. Play is called for the
    // captions it notes.
    Play([](SheetChooserWindow&) {});
    // No file name is queued: the export takes its path from the data file, Base.xml giving
    // Base.xlsx beside it.
    form.exportSheetButton->click();
    const std::string book = db_.File("Base.xlsx");
    EXPECT_EQ(dialogs_.Messages().back().Text, "Fichier  \"" + book +
                                                   "\"   cr\xE9\xE9\n\nIl contient 1 entr\xE9"
                                                   "es");
    EXPECT_EQ(captions_.front(), "Exportation fichier Excel...");
    // Unlike an import or an append, an export leaves the database open.
    EXPECT_TRUE(form.State().DatabaseOpen);
    auto opened = workbook::OpenWorkbook(book);
    ASSERT_NE(opened.workbook, nullptr);
    workbook::Sheet sheet;
    ASSERT_EQ(opened.workbook->ReadSheet(0, {}, sheet), workbook::ReadError::None);
    // Cells are numbered from 1, row before column. Row 1 holds the labels, so the town of the
    // first record is at row 2, column 2.
    EXPECT_EQ(sheet.At(1, 1).text, "Nom");
    EXPECT_EQ(sheet.At(2, 2).text, "Paris");
    ExpectIdle();

    // The workbook of the first export is still there, and a second export must report it instead
    // of writing over it.
    form.exportSheetButton->click();
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Error);
    EXPECT_TRUE(dialogs_.Messages().back().Text.starts_with("Le fichier " + book));

    // Abandoned: no workbook.
    fs::remove(book);
    // Messages of the earlier exports are already recorded, so silence is checked as an unchanged
    // count.
    const std::size_t said = dialogs_.Messages().size();
    Play([](SheetChooserWindow&) {}, true);
    form.exportSheetButton->click();
    EXPECT_FALSE(Exists(book));
    EXPECT_EQ(dialogs_.Messages().size(), said);
    ExpectIdle();
}

TEST_F(Spreadsheet, HintsAndTheChooserFollowTheLanguageSwitch) {
    MainWindow& form = Start();
    SheetChooserWindow& chooser = form.Spreadsheet().SheetChooser();
    const std::vector<std::string> names{"ToolButton5", "ToolButton16", "ToolButton21"};
    // Compares the texts on screen with the tables for one language. A failed assertion leaves
    // only the lambda, which must return void for that, so the test goes on with its next step.
    const auto textsIn = [&](char flag) {
        for (const ControlText& row : ControlTexts("TForm1")) {
            if (std::find(names.begin(), names.end(), row.Control) == names.end()) continue;
            auto* button = form.findChild<QToolButton*>(QString::fromStdString(row.Control));
            ASSERT_NE(button, nullptr) << row.Control;
            EXPECT_EQ(button->toolTip(), ToQString(row.For(flag))) << row.Control;
        }
        int seen = 0;
        for (const ControlText& row : ControlTexts("TForm5")) {
            if (row.Property != TextProperty::Caption && row.Property != TextProperty::Hint) continue;
            // A row without a control name speaks of the chooser window itself.
            QWidget* control = row.Control.empty()
                                   ? &chooser
                                   : chooser.findChild<QWidget*>(QString::fromStdString(row.Control));
            ASSERT_NE(control, nullptr) << row.Control;
            // Finds where the text shows: a hint is a tool tip, the window's caption its title,
            // and other captions the text of a push button or, failing that, of a label. A
            // captioned control of another class needs its own branch here.
            QString shown = row.Property == TextProperty::Hint ? control->toolTip()
                            : row.Control.empty()              ? chooser.windowTitle()
                            : qobject_cast<QPushButton*>(control)
                                ? qobject_cast<QPushButton*>(control)->text()
                                : qobject_cast<QLabel*>(control)->text();
            EXPECT_EQ(shown, ToQString(row.For(flag))) << row.Control;
            ++seen;
        }
        // Guards against a table or filter that matches nothing, in which case the loop would pass
        // without comparing a single text.
        EXPECT_GE(seen, 5);
    };
    // Runs before any switch, since the window starts in French.
    textsIn('F');
    form.englishButton->click();
    ASSERT_EQ(form.State().LanguageFlag, 'E');
    textsIn('E');

    // The chooser's sentence and the import's messages follow at once.
    Play(Import);
    dialogs_.QueueFileName(Workbook("People.xlsx", kClients));
    form.importSheetButton->click();
    EXPECT_EQ(chooserLabel_, "The selected Excel workbook has 1 worksheet.\nSelect it, and click \"Import\"");
    EXPECT_EQ(captions_.front(), "Importing Excel file...");
    EXPECT_TRUE(dialogs_.Messages().back().Text.starts_with("The file \n\""));
    EXPECT_EQ(dialogs_.FileRequests().back().Choice.Title, "Excel file to import");

    // Switching back shows that the texts are set anew in both directions, not just replaced once.
    form.frenchButton->click();
    ASSERT_EQ(form.State().LanguageFlag, 'F');
    textsIn('F');
}
