// A database defined in the new-database window, used and restructured from
// the main window, the way a user goes through it: each step through the real
// windows, each result read back through the next open.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <set>

#include "definition/definition_window_fixture.h"
#include "definition/new_database_window.h"
#include "definition/restructure_window.h"
#include "definition/retype_window.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/radio_group.h"

using namespace morvane;
using morvane::test::ReadBytes;

namespace {

namespace fs = std::filesystem;

constexpr int kAge = 4;     // F05
constexpr int kNotes = 21;  // F22

// Holds the steps that the tests share, written as user actions on the real windows. The usual
// path is CreateClients, OpenFile, TypeRecord and a save, or Restructure followed by OpenFile
// again, because creating and restructuring both leave the database closed.
class DefinitionFlow : public test::DefinitionWindows {
protected:
    // Nom, Ville, Age (a number) and Notes, made with the new-database window.
    std::string CreateClients() {
        // The checks in this method are EXPECT because ASSERT returns without a value, which a
        // method returning a string does not allow.
        NewDatabaseWindow& form2 = Commands().Creation();
        form_->newDatabaseButton->click();
        EXPECT_TRUE(form2.isVisible());
        Retype(form2.nameBox, "Clients");
        Retype(form2.LabelBox(0), "Nom");
        Retype(form2.LabelBox(1), "Ville");
        Retype(form2.LabelBox(kAge), "Age");
        // Item 1 of a type choice is the number; a field whose choice is left alone stays text.
        form2.TypeChoice(kAge)->Item(1)->click();
        Retype(form2.LabelBox(kNotes), "Notes");
        const std::string base = db_.File("Clients");
        dialogs_.QueueFileName(base);
        // Clearing drops the recorded messages but leaves the queued file name in place for the
        // click below.
        dialogs_.ClearTranscript();
        form2.createButton->click();
        const std::string xml = base + ".xml";
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{FillIn(Text(TextId::CreateDone, 'F'), xml)});
        EXPECT_FALSE(form2.isVisible());
        EXPECT_TRUE(form_->isVisible());
        // Creating does not open the new database, so a test has to call OpenFile with the path
        // returned here.
        EXPECT_FALSE(form_->State().DatabaseOpen);
        return xml;
    }

    void OpenFile(const std::string& xml) {
        dialogs_.ClearTranscript();
        form_->OpenDatabaseFile(xml);
        // Testing for empty() avoids reading element 0 when the open failed without a message. A
        // failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(form_->State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    }

    // Adds to the text the editor already holds, whereas Retype replaces it. A character outside
    // the 16-bit range would arrive as two events, one for each QChar.
    static void TypeInto(QWidget* editor, const QString& text) {
        editor->setFocus();
        // Key by key with the character as the event's text, which takes accents too.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // One record typed through the editors and posted with the navigator.
    void TypeRecord(const QString& name, const QString& town, const QString& age, const QString& notes) {
        // The notes field has a Memo where the other three have an Editor. Posting leaves the
        // database marked as modified, and the file is written when the save button is clicked.
        MainWindow& main = *form_;
        main.navigator->Button(NavigateButton::Insert)->click();
        TypeInto(main.FieldRowAt(0).Editor, name);
        TypeInto(main.FieldRowAt(1).Editor, town);
        TypeInto(main.FieldRowAt(kAge).Editor, age);
        TypeInto(main.FieldRowAt(kNotes).Memo, notes);
        main.navigator->Button(NavigateButton::Post)->click();
    }

    // The restructure window for the open database, its changes validated.
    void Restructure(const std::function<void(RestructureWindow&)>& change) {
        // Needs an open database without unsaved changes, since the button would otherwise ask
        // about them and no answer is queued here. The one message expected is the report after
        // validation, because the transcript is cleared just before it.
        RestructureWindow& form3 = Commands().Restructuring();
        form_->restructureButton->click();
        ASSERT_TRUE(form3.isVisible());
        change(form3);
        dialogs_.ClearTranscript();
        form3.validateButton->click();
        EXPECT_EQ(MessageTexts().size(), 1u);
        EXPECT_FALSE(form3.isVisible());
        EXPECT_TRUE(form_->isVisible());
    }

    // Whether a field's editor, filter box and grid column are shown; they must
    // agree, and a hidden field's caption is empty.
    bool Shown(int field) const {
        // The editor's visibility is both the reference and the return value, and the filter box
        // and the grid column are compared with it. The column number comes from the row and not
        // from the field index.
        const FieldRow& row = form_->FieldRowAt(field);
        const bool editor = row.EditorWidget()->isVisible();
        if (!editor) {
            EXPECT_TRUE(row.Label->text().isEmpty()) << field;
        }
        EXPECT_EQ(row.FilterBox->isVisible(), editor) << field;
        EXPECT_EQ(form_->grid->ColumnVisible(row.GridColumn), editor) << field;
        return editor;
    }
    void ExpectShownFields(const std::set<int>& shown) const {
        // Covers the 22 fields that can be labelled and leaves out the photo field, index 22. A
        // field missing from the set has to be hidden.
        for (int k = 0; k < 22; ++k) EXPECT_EQ(Shown(k), shown.count(k) == 1) << "field " << k;
    }

    std::set<std::string> Folder() const {
        const auto names = test::FolderNames(db_.Path());
        return {names.begin(), names.end()};
    }
};

}  // namespace

TEST_F(DefinitionFlow, CreatedDatabaseShowsExactlyItsFieldsAndSavesNumbersAsNumbers) {
    MainWindow& main = Start();
    const std::string xml = CreateClients();
    OpenFile(xml);

    ExpectShownFields({0, 1, kAge, kNotes});
    // Indexed by field, with nullptr for the two that have no label; the loop below does not touch
    // those.
    const char* const labels[] = {"Nom", "Ville", nullptr, nullptr, "Age"};
    for (int k : {0, 1, kAge}) {
        EXPECT_EQ(main.FieldRowAt(k).Label->text(), labels[k]);
        EXPECT_EQ(main.gridModel->headerData(k, Qt::Horizontal).toString(), labels[k]);
    }
    EXPECT_EQ(main.gridModel->headerData(kNotes, Qt::Horizontal).toString(), "Notes");

    const QString textHint = QString::fromUtf8("Texte  (Double-cliquez pour éditer)");
    EXPECT_EQ(main.FieldRowAt(kAge).Editor->toolTip(), QString::fromUtf8("Valeur numérique"));
    EXPECT_TRUE(main.FieldRowAt(kAge).Editor->alignment() & Qt::AlignRight);
    for (int k : {0, 1}) {
        EXPECT_EQ(main.FieldRowAt(k).Editor->toolTip(), textHint) << k;
        EXPECT_TRUE(main.FieldRowAt(k).Editor->alignment() & Qt::AlignLeft) << k;
    }
    EXPECT_EQ(main.FieldRowAt(kNotes).Memo->toolTip(), textHint);

    TypeRecord("Durand", "Lyon", "42", "Client fidèle");
    EXPECT_TRUE(main.State().Modified);
    main.saveButton->click();
    // The text after << is evaluated only when the check fails, and then there is at least one
    // message to read.
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    EXPECT_FALSE(main.State().Modified);

    // Reads the file anew, so the values come from disk and not from the window.
    dataset::Dataset saved;
    saved.LoadFromFile(xml);
    ASSERT_EQ(saved.RecordCount(), 1);
    const int age = saved.FieldIndex("F05");
    ASSERT_GE(age, 0);
    EXPECT_EQ(saved.Field(age).kind, dataset::FieldKind::Number);
    EXPECT_EQ(saved.Field(saved.FieldIndex("F02")).kind, dataset::FieldKind::Text);
    EXPECT_DOUBLE_EQ(saved.AsNumber(age), 42.0);
    EXPECT_EQ(saved.FieldText(saved.FieldIndex("F01")), "Durand");
    EXPECT_EQ(saved.FieldText(saved.FieldIndex("F22")), Ansi("Client fidèle"));
}

TEST_F(DefinitionFlow, RestructureAsksAboutChangesThenHidesAndRestoresAField) {
    MainWindow& main = Start();
    const std::string xml = CreateClients();
    OpenFile(xml);
    TypeRecord("Durand", "Lyon", "42", "x");
    main.saveButton->click();
    ASSERT_FALSE(main.State().Modified);
    TypeInto(main.FieldRowAt(0).Editor, "zz");
    ASSERT_TRUE(main.State().Modified);

    RestructureWindow& form3 = Commands().Restructuring();
    const std::string forget = Text(TextId::ForgetChanges, 'F');
    dialogs_.ClearTranscript();
    // Cancel has to leave the database open, the typed change pending and the main window in
    // place.
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    main.restructureButton->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Text, forget);
    EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::YesCancel);
    EXPECT_TRUE(main.State().DatabaseOpen);
    EXPECT_TRUE(main.State().Modified);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(form3.isVisible());

    dialogs_.ClearTranscript();
    // Yes closes the database without saving, so "zz" does not reach the file.
    dialogs_.QueueAnswer(DialogAnswer::Yes);
    main.restructureButton->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{forget});
    EXPECT_FALSE(main.State().DatabaseOpen);
    EXPECT_FALSE(main.isVisible());
    ASSERT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.LabelBox(kAge)->text(), "Age");
    // An empty label hides the field but keeps its data: a new label for F05 further down brings
    // back both the 42 and the number type.
    Retype(form3.LabelBox(kAge), "");
    dialogs_.ClearTranscript();
    form3.validateButton->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{FillIn(Text(TextId::RestructureDone, 'F'), xml)});
    EXPECT_FALSE(form3.isVisible());
    EXPECT_TRUE(main.isVisible());

    OpenFile(xml);
    ExpectShownFields({0, 1, kNotes});
    EXPECT_EQ(main.FieldRowAt(0).Editor->text(), "Durand");  // the typed change was forgotten

    Restructure([&](RestructureWindow& f) { Retype(f.LabelBox(kAge), QString::fromUtf8("Âge")); });
    OpenFile(xml);
    ExpectShownFields({0, 1, kAge, kNotes});
    EXPECT_EQ(main.FieldRowAt(kAge).Label->text(), QString::fromUtf8("Âge"));
    EXPECT_EQ(main.FieldRowAt(kAge).Editor->text(), "42");
    EXPECT_EQ(main.FieldRowAt(kAge).Editor->toolTip(), QString::fromUtf8("Valeur numérique"));
}

TEST_F(DefinitionFlow, ProtectedDatabaseOpensReadOnlyAndCannotBeDeleted) {
    MainWindow& main = Start();
    const std::string xml = CreateClients();
    OpenFile(xml);
    // The protection goes into the parameter file, and the checks follow after the database is
    // opened again.
    Restructure([](RestructureWindow& f) { f.readOnlyBox->click(); });

    OpenFile(xml);
    EXPECT_EQ(main.State().ReadOnlyMark, 'P');
    // Goes up to 23 and so takes in the photo field as well. Where a row has no Editor, its Memo
    // is checked instead.
    for (int k = 0; k < 23; ++k) {
        const FieldRow& row = main.FieldRowAt(k);
        EXPECT_TRUE(row.Editor ? row.Editor->isReadOnly() : row.Memo->isReadOnly()) << k;
    }
    EXPECT_TRUE(main.readOnlyLabel->isVisible());
    EXPECT_EQ(main.navigator->VisibleButtonCount(), 4);

    const std::set<std::string> files = Folder();
    const std::string par = db_.File("Clients.par");
    const std::string parBytes = ReadBytes(par), xmlBytes = ReadBytes(xml);
    dialogs_.ClearTranscript();
    // No answer is queued, because the refusal has to come before the question. Bytes are compared
    // as well as names, so a rewritten file is caught too.
    dialogs_.QueueFileName(xml);
    main.deleteDatabaseButton->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text, Text(TextId::DatabaseProtected, 'F'));
    EXPECT_EQ(Folder(), files);
    EXPECT_EQ(ReadBytes(par), parBytes);
    EXPECT_EQ(ReadBytes(xml), xmlBytes);
}

// Every command, and the installation folder itself, in folders named with
// letters that Windows-1252 cannot hold: paths stay as the system gives them.
TEST_F(DefinitionFlow, EveryCommandWorksInFoldersNamedOutsideWindows1252) {
    const fs::path name = fs::path(u8"Łódź-Ελλάδα-Киев-😀");
    const fs::path install = install_.Path() / name;
    fs::create_directory(install);
    // The new folder lies inside the one being listed, and the test for a regular file keeps it
    // from being copied into itself.
    for (const auto& entry : fs::directory_iterator(install_.Path()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), install / entry.path().filename());
    // English in this folder's configuration file: the window shows it was read.
    std::string config = ReadBytes((install / kConfigurationFileName).string());
    // at() throws if the file is shorter than the offset, where [] would write past the end.
    config.at(kLanguageFlagOffset) = 'E';
    test::WriteBytes((install / kConfigurationFileName).string(), config);
    // The main window takes its installation folder from this registry value, so it has to be
    // written before Start. The path ends in a slash because file names are appended to it
    // directly.
    ASSERT_TRUE(WriteRegistryString(kAppPathsKey, kAppPathsValue, install.string() + "/"));

    MainWindow& main = Start('F');
    EXPECT_EQ(main.State().InstallFolder, install.string() + "/");
    // Start is given F, so the E shows that the configuration file copied above was read.
    EXPECT_EQ(main.State().LanguageFlag, 'E');
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];

    const fs::path folder = db_.Path() / name;
    fs::create_directory(folder);
    const std::string base = (folder / "Base").string(), xml = base + ".xml", par = base + ".par";
    const auto exists = [](const std::string& path) { return fs::exists(path); };

    // create
    NewDatabaseWindow& form2 = Commands().Creation();
    main.newDatabaseButton->click();
    Retype(form2.nameBox, "Base");
    Retype(form2.LabelBox(0), "Nom");
    Retype(form2.LabelBox(1), "Ville");
    // Age is left as text here, so that the retype step has a type to change.
    Retype(form2.LabelBox(kAge), "Age");
    dialogs_.QueueFileName(base);
    form2.createButton->click();
    ASSERT_TRUE(exists(par) && exists(xml));

    // open, edit, save
    dialogs_.QueueFileName(xml);
    main.openButton->click();
    ASSERT_TRUE(main.State().DatabaseOpen) << MessageTexts().back();
    EXPECT_TRUE(main.windowTitle().endsWith(QString::fromStdString(xml)));
    TypeRecord("Müller", "Zürich", "80", "");
    main.saveButton->click();
    EXPECT_FALSE(main.State().Modified);
    // The .xml existed before this save, which therefore has to leave a .bak beside it.
    EXPECT_TRUE(exists(xml + ".bak"));
    {
        dataset::Dataset saved;
        saved.LoadFromFile(xml);
        ASSERT_EQ(saved.RecordCount(), 1);
    }
    // column widths
    dialogs_.ClearTranscript();
    main.columnWidthsButton->click();
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];

    // retype: Age becomes a number
    RetypeWindow& form6 = Commands().Retyping();
    main.retypeButton->click();
    ASSERT_TRUE(form6.isVisible());
    EXPECT_EQ(form6.RetypePath(), par);
    // The one value in F05 is 80, so the change to a number loses nothing, and no answer is queued
    // for a question.
    form6.TypeChoice(kAge)->Item(1)->click();
    form6.validateButton->click();
    EXPECT_TRUE(exists(xml + ".bak2"));
    {
        dataset::Dataset retyped;
        retyped.LoadFromFile(xml);
        EXPECT_EQ(retyped.Field(retyped.FieldIndex("F05")).kind, dataset::FieldKind::Number);
    }

    // restructure: the cipher mark
    OpenFile(xml);
    Restructure([](RestructureWindow& f) { f.cipherBox->click(); });
    // Starts as a value other than C, so a read that leaves it untouched fails the check.
    char mark = '\0';
    ASSERT_EQ(storage::ReadMark(par, storage::Mark::Cipher, mark), storage::FileStatus::Ok);
    EXPECT_EQ(mark, 'C');

    // cipher: a save under a key, then open the ciphered file and close it
    OpenFile(xml);
    // With a key in the box the save has to produce a .cip. The letter typed next gives it a
    // change to write.
    main.keyBox->setText("ab12");
    TypeInto(main.FieldRowAt(0).Editor, "s");
    main.saveButton->click();
    const std::string cip = base + ".cip";
    EXPECT_TRUE(exists(cip));
    // Closing has to remove the plain .xml, and from here on the .cip is the data file.
    main.closeDatabaseButton->click();
    EXPECT_FALSE(exists(xml));
    OpenFile(cip);
    // F02 is the field to compare, since F01 received the extra letter.
    EXPECT_EQ(main.FieldRowAt(1).Editor->text(), QString::fromUtf8("Zürich"));
    main.closeDatabaseButton->click();
    EXPECT_FALSE(main.State().DatabaseOpen);

    // delete
    dialogs_.ClearTranscript();
    // Given the .cip, the command still has to find the .par beside it and remove both.
    dialogs_.QueueFileName(cip);
    dialogs_.QueueAnswer(DialogAnswer::Ok);
    main.deleteDatabaseButton->click();
    EXPECT_FALSE(exists(par));
    EXPECT_FALSE(exists(cip));
}
