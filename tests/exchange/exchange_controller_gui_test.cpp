// The delimited-text and dBase commands of the main window, driven through
// their toolbar buttons with scripted dialogs.
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "base/texts.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_controller.h"
#include "exchange_fixture.h"
#include "platform/ui/qt_text.h"
#include "support/main_window_fixture.h"

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// Every test here follows one pattern: Start() the window, script the answer of the next file
// chooser, click a toolbar button, then check the recorded messages, the folders and the window
// state. captions_ and barSeen_ collect what WatchLongOperation saw over the whole test, so
// captions_.front() is the first caption since the test began or since the last clear().
class Exchange : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        InstallDataFiles({"Morvane_par.ref", "Morvane_xml.ref"});
    }

    // A delimited text file with these labels and rows, outside the installation folder.
    std::string TextFile(const std::string& name, const exchange::test_support::Labels& labels,
                         const std::vector<storage::RowValues>& rows) {
        // Labels holds 22 names but the header line takes 23, so the copy fills places 0 to 21 and
        // the last place is set by hand.
        std::array<std::string, 23> all;
        std::copy(labels.begin(), labels.end(), all.begin());
        all[22] = "Photo";
        std::string bytes = exchange::TextHeaderLine(all);
        for (const auto& row : rows) {
            // 23 values take 22 separators, with none after the last. A row with only Dupont and
            // Paris in fields 0 and 1 becomes Dupont|Paris followed by 21 more bars. Values go in
            // as they are, so one holding a bar would shift the fields after it.
            for (std::size_t k = 0; k < 23; ++k) bytes += row[k] + (k < 22 ? "|" : "");
            bytes += "\r\n";
        }
        WriteBytes(db_.File(name), bytes);
        return db_.File(name);
    }

    // While the long operation shows itself: what it showed, and a click on
    // the abandon button when asked for.
    void WatchLongOperation(bool abandon) {
        // The hook outlives this call, so abandon is captured by value. Setting it replaces the
        // previous hook, which lets a test watch first and abandon later. The abandon button being
        // visible is the sign that a long operation is running; events processed at other times
        // are ignored.
        dialogs_.OnProcessEvents = [this, abandon] {
            MainWindow& form = Form();
            if (!form.abandonButton->isVisible()) return;
            captions_.push_back(form.operationLabel->text().toStdString());
            // Once seen, the bar stays recorded, even if it is hidden again at a later event.
            barSeen_ = barSeen_ || form.progressBar->isVisible();
            if (abandon) form.abandonButton->click();
        };
    }

    std::vector<std::string> captions_;
    bool barSeen_ = false;
};

const exchange::test_support::Labels kLabels{"Nom", "Ville"};

}  // namespace

// The text import closes the open database and builds Clients.par and Clients.xml in the
// installation folder, named after the text file. It does not open the result: the message tells
// the user to do so, and the test does it at the end.
TEST_F(Exchange, TextImportClosesTheDatabaseAndMakesANewOne) {
    MainWindow& form = Start();
    Open(MakeDatabase("Open", {{0, "A"}, {1, "B"}}, {}));
    ASSERT_TRUE(form.State().DatabaseOpen);
    const std::string text =
        TextFile("Clients.txt", kLabels, {exchange::test_support::Row({{0, "Dupont"}, {1, "Paris"}})});
    WatchLongOperation(false);
    dialogs_.QueueFileName(text);
    form.importTextButton->click();

    EXPECT_FALSE(form.State().DatabaseOpen);
    const auto& chooser = dialogs_.FileRequests().back().Choice;
    EXPECT_EQ(chooser.Title, "Choix du fichier texte d\xE9limit\xE9 \xE0 importer");
    EXPECT_EQ(chooser.Filter, "*.txt     *.csv|*.txt;*.csv");
    EXPECT_EQ(chooser.InitialFolder, form.State().InstallFolder);
    ASSERT_TRUE(Exists(Install("Clients.xml")));
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Information);
    // Messages are single-byte text in which \xE9 is an accented e. The literal is cut after it
    // because a hex escape takes in every hex digit that follows, and the "e" of "es" is one.
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "Le fichier \n\"" + text +
                  "\" \na \xE9t\xE9 import\xE9.\n\nIl contenait 1 fiches.\n\nVous pouvez \xE0 "
                  "pr\xE9sent ouvrir la base de donn\xE9"
                  "es \n\"" +
                  Install("Clients.xml") + "\".");
    EXPECT_EQ(captions_.front(), "Importation en cours du fichier Ascii...");
    EXPECT_TRUE(barSeen_);
    ExpectIdle();

    // The same file again: the parameter file is there.
    dialogs_.QueueFileName(text);
    // Clients.par from the first import is still there, so the second run must stop with an error
    // and leave the existing database alone.
    form.importTextButton->click();
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "Le fichier \"" + Install("Clients.par") +
                  "\" existe d\xE9ja. \nD\xE9truisez l'ancienne base de donn\xE9"
                  "es ou renommez le fichier \xE0 importer.");

    // Opening the result shows the record.
    Open(Install("Clients.xml"));
    ASSERT_TRUE(form.State().DatabaseOpen);
    // One row is the imported record; the database opened at the start had none.
    EXPECT_EQ(form.gridModel->rowCount(), 1);
}

// Three ways for an import to end early: a file in the wrong format, an abandon and a cancelled
// chooser. The folder listing taken before the first one is the reference for the first two, so
// even a partly written file would show.
TEST_F(Exchange, TextImportFormatErrorAndAbandonLeaveNoNewFile) {
    MainWindow& form = Start();
    const auto before = exchange::test_support::FolderNames(install_.Path());
    // Commas separate the fields here where the import expects bars, so the file is refused with a
    // message.
    WriteBytes(db_.File("List.csv"), "Nom,Ville\r\nDupont,Paris\r\n");
    dialogs_.QueueFileName(db_.File("List.csv"));
    form.importTextButton->click();
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "Format de fichier texte non conforme\n\nAbandon de l'importation de " + db_.File("List.csv"));
    EXPECT_EQ(exchange::test_support::FolderNames(install_.Path()), before);

    WatchLongOperation(true);
    // An abandon is silent: the count of messages must be the same after it. The same count serves
    // for the cancelled chooser below.
    const std::size_t said = dialogs_.Messages().size();
    dialogs_.QueueFileName(TextFile(
        "Big.txt", kLabels, std::vector<storage::RowValues>(500, exchange::test_support::Row({{0, "x"}}))));
    form.importTextButton->click();
    EXPECT_EQ(dialogs_.Messages().size(), said);
    EXPECT_EQ(exchange::test_support::FolderNames(install_.Path()), before);
    // Proves that the hook met a running operation. Without this, an import that never started
    // would also leave no message and no file.
    EXPECT_FALSE(captions_.empty());
    ExpectIdle();

    // Cancelling the chooser does nothing more.
    dialogs_.QueueFileCancel();
    form.importTextButton->click();
    EXPECT_EQ(dialogs_.Messages().size(), said);
}

// Unlike the text import, the dBase import works beside the open database, which must still be
// open both after a finished run and after an abandoned one.
TEST_F(Exchange, DbaseImportLeavesTheOpenDatabaseOpen) {
    MainWindow& form = Start();
    Open(MakeDatabase("Open", {{0, "A"}, {1, "B"}}, {exchange::test_support::Row({{0, "kept"}})}));
    ASSERT_TRUE(form.State().DatabaseOpen);
    WriteBytes(db_.File("Table.dbf"), exchange::test_support::SmallTable(
                                          {"NOM", "VILLE"}, {{"Dupont", "Paris"}, {"Durand", "Lyon"}}));
    WatchLongOperation(false);
    dialogs_.QueueFileName(db_.File("Table.dbf"));
    form.importDbaseButton->click();

    EXPECT_TRUE(form.State().DatabaseOpen);
    // The grid still shows the single "kept" record, not the two records of the imported table.
    EXPECT_EQ(form.gridModel->rowCount(), 1);
    // The filter is made of pairs, a label and then its pattern: "dBase" with *.dbf, then "*.*"
    // with *.*.
    EXPECT_EQ(dialogs_.FileRequests().back().Choice.Filter, "dBase|*.dbf|*.*|*.*");
    EXPECT_EQ(dialogs_.FileRequests().back().Choice.Title, "Choix du fichier dBase \xE0 importer");
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Information);
    EXPECT_TRUE(dialogs_.Messages().back().Text.starts_with("Le fichier \n\"" + db_.File("Table.dbf")));
    EXPECT_EQ(captions_.front(), "Importation fichier dbf...");
    EXPECT_EQ(exchange::test_support::ReadRows(Install("Table.xml")).size(), 2u);
    ExpectIdle();

    // Abandoned: both new files go.
    fs::remove(Install("Table.par"));
    // Both files of the first import have to go before the second run. Otherwise the Exists checks
    // below would find them whatever the abandoned import had done.
    fs::remove(Install("Table.xml"));
    WatchLongOperation(true);
    dialogs_.QueueFileName(db_.File("Table.dbf"));
    form.importDbaseButton->click();
    EXPECT_FALSE(Exists(Install("Table.par")));
    EXPECT_FALSE(Exists(Install("Table.xml")));
    EXPECT_TRUE(form.State().DatabaseOpen);
    ExpectIdle();
}

// The export asks for no file name: it writes Base.txt beside the open Base.xml. Its button
// follows the database, disabled before one is open and again after it is closed.
TEST_F(Exchange, TextExportOfTheOpenDatabase) {
    MainWindow& form = Start();
    EXPECT_FALSE(form.exportTextButton->isEnabled());
    const std::string xml = MakeDatabase("Base", {{0, "Nom"}, {1, "Ville"}},
                                         {exchange::test_support::Row({{0, "Dupont"}, {1, "Paris"}})});
    Open(xml);
    ASSERT_TRUE(form.exportTextButton->isEnabled());
    WatchLongOperation(false);
    form.exportTextButton->click();
    const std::string txt = db_.File("Base.txt");
    // substr(370) passes over what comes before the record, so the comparison covers the record
    // line and the end of the file. On a file shorter than that, substr throws and the test fails.
    EXPECT_EQ(ReadBytes(txt).substr(370), "Dupont|Paris|||||||||||||||||||||\r\n");
    EXPECT_EQ(dialogs_.Messages().back().Text, "Fichier  \"" + txt +
                                                   "\"   cr\xE9\xE9\n\nIl contient 1 entr\xE9"
                                                   "es");
    EXPECT_EQ(captions_.front(), "Exportation en cours vers fichier Ascii...");
    ExpectIdle();

    // Base.txt now exists from the first export, and the second one must refuse to replace it.
    form.exportTextButton->click();
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Error);
    EXPECT_TRUE(dialogs_.Messages().back().Text.starts_with("Le fichier " + txt + "\nne peut pas"));

    form.closeDatabaseButton->click();
    EXPECT_FALSE(form.exportTextButton->isEnabled());
}

// Saving with the cipher mark replaces Secret.xml by Secret.cip while the database stays open. The
// export that follows has to get its record from the ciphered file, since the plain one is gone.
TEST_F(Exchange, ExportAfterACipheredSaveReadsTheCipheredFile) {
    MainWindow& form = Start();
    const std::string xml = MakeDatabase("Secret", {{0, "Nom"}, {1, "Code"}},
                                         {exchange::test_support::Row({{0, "Dupont"}, {1, "1234"}})});
    // The marks are written into the file before it is opened, and the key is typed before that
    // too, so the window finds both when it loads the database.
    SetMark(xml, storage::Mark::Cipher, 'C');
    SetMark(xml, storage::Mark::SavePending, 'S');
    form.keyBox->setText("abc123");
    Open(xml);
    ASSERT_TRUE(form.saveButton->isEnabled());
    form.saveButton->click();
    // The checks on the export mean something only if the plain file is really gone and the
    // ciphered one is there.
    ASSERT_FALSE(Exists(xml));
    ASSERT_TRUE(Exists(db_.File("Secret.cip")));

    form.exportTextButton->click();
    const std::string txt = db_.File("Secret.txt");
    ASSERT_TRUE(Exists(txt)) << dialogs_.Messages().back().Text;
    EXPECT_EQ(ReadBytes(txt).substr(370), "Dupont|1234|||||||||||||||||||||\r\n");
    // The text file holds in clear what the database keeps ciphered, so only its owner may read or
    // write it. The mask leaves the nine permission bits and drops special ones such as the sticky
    // bit.
    EXPECT_EQ(fs::status(txt).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Exporting must not bring the plain data file back.
    EXPECT_FALSE(Exists(xml));
}

TEST_F(Exchange, TextsFollowTheLanguageSwitch) {
    MainWindow& form = Start();
    const std::vector<std::string> names{"ToolButton6", "ToolButton17", "ToolButton24", "BitBtn27"};
    // Compares the tooltip of each listed button with the text table for one language. The table's
    // control names are the Qt object names that findChild searches. ASSERT_NE leaves only this
    // lambda, not the test, and needs it to return nothing.
    const auto hintsIn = [&](char flag) {
        for (const ControlText& row : ControlTexts("TForm1")) {
            if (std::find(names.begin(), names.end(), row.Control) == names.end()) continue;
            auto* button = form.findChild<QToolButton*>(QString::fromStdString(row.Control));
            ASSERT_NE(button, nullptr) << row.Control;
            EXPECT_EQ(button->toolTip(), ToQString(row.For(flag))) << row.Control;
        }
    };
    hintsIn('F');
    form.englishButton->click();
    ASSERT_EQ(form.State().LanguageFlag, 'E');
    hintsIn('E');

    // The messages and the caption of a long operation follow at once.
    Open(MakeDatabase("Lossy", {{0, "Nom"}, {1, "Ville"}},
                      {exchange::test_support::Row({{0, "a|b"}, {1, "Paris"}})}));
    // The value a|b holds the separator, so the export still succeeds but its message counts one
    // such value and names its field, Nom.
    WatchLongOperation(false);
    form.exportTextButton->click();
    EXPECT_EQ(captions_.front(), "Exporting toward Ascii file...");
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "File  \"" + db_.File("Lossy.txt") +
                  "\"   created\n\nIt includes  1 entries\n\nWarning: 1 value(s) contain a \"|\" or a line "
                  "break (fields: Nom).\nThose records will not import back as they are.");
    // Without this, front() would still give the caption of the export above.
    captions_.clear();
    // No rows: the file is a header line alone, which is a valid import of 0 records.
    dialogs_.QueueFileName(TextFile("People.txt", kLabels, {}));
    form.importTextButton->click();
    EXPECT_EQ(captions_.front(), "Importing Ascii file...");
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "The file \n\"" + db_.File("People.txt") +
                  "\" \nhas been imported.\n\nIt had 0 records.\n\nYou can now open the database \n\"" +
                  Install("People.xml") + "\".");
    EXPECT_EQ(dialogs_.FileRequests().back().Choice.Title, "Delimited text file to import");

    form.frenchButton->click();
    ASSERT_EQ(form.State().LanguageFlag, 'F');
    hintsIn('F');
}

// Mouse and key events are sent through QTest because they go through Qt's event delivery, where a
// busy window can hold them back. A plain click() on the button would call it directly.
TEST_F(Exchange, ALongOperationHoldsTheWindowButEscapeAbandons) {
    MainWindow& form = Start();
    Open(MakeDatabase("Open", {{0, "A"}}, {exchange::test_support::Row({{0, "kept"}})}));
    ASSERT_TRUE(form.closeDatabaseButton->isEnabled());
    WriteBytes(db_.File("Table.dbf"), exchange::test_support::SmallTable({"NOM"}, {{"Dupont"}, {"Durand"}}));
    bool tried = false;
    // The clicks below may cause events to be processed again and so re-enter this hook; tried is
    // set first so that the attempts are made once. The hook refers to a local variable, and it is
    // cleared before the test ends.
    dialogs_.OnProcessEvents = [&] {
        if (tried || !form.abandonButton->isVisible()) return;
        tried = true;
        // Neither another command nor closing the window gets through...
        QTest::mouseClick(form.closeDatabaseButton, Qt::LeftButton);
        // close() returns false when the window refuses the close event.
        EXPECT_FALSE(form.close());
        // ...but Escape presses the abandon button.
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    dialogs_.QueueFileName(db_.File("Table.dbf"));
    form.importDbaseButton->click();

    // The expectations inside the hook count only if it ran during the import.
    ASSERT_TRUE(tried);
    // Still open, so the click on the close button during the import had no effect, neither at the
    // time nor after it.
    EXPECT_TRUE(form.State().DatabaseOpen);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(Exists(Install("Table.par")));
    EXPECT_FALSE(Exists(Install("Table.xml")));
    ExpectIdle();

    // Once it is over the window takes input again.
    dialogs_.OnProcessEvents = nullptr;
    QTest::mouseClick(form.closeDatabaseButton, Qt::LeftButton);
    EXPECT_FALSE(form.State().DatabaseOpen);
}
