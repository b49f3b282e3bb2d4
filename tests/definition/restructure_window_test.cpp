/*
 * Drives the restructure window on a small database and checks both what it shows and what reaches
 * the parameter file. Showing it takes the path from the main window's state and empties it there,
 * so ShowFor must set the path again before every showing. From there the tests edit boxes, then
 * call Validate, which writes the labels and marks, or Cancel, which writes nothing. The data file
 * must stay unchanged throughout, which is why a hidden field can come back with its contents.
 */
#include "definition/restructure_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "definition/definition_window_fixture.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/qt_text.h"
#include "storage/parameter_summary.h"

using namespace morvane;
using morvane::test::ReadBytes;

namespace {

class RestructureWindowTest : public test::DefinitionWindows {
protected:
    // The inherited SetUp installs the files before the database is made. Field 3 is left without
    // a label and field 1 holds numbers, so the tests have a hidden field and both types at hand.
    void SetUp() override {
        DefinitionWindows::SetUp();
        data_ = MakeDatabase("Base", {{0, "Nom"}, {1, "Age"}, {2, "Ville"}, {4, "Pays"}}, {1});
        // The second record has no value for field 1. The value of field 4 in the first record is
        // looked for again after that field has been hidden and restored.
        definition::test_support::AddRecords(
            data_, {{{0, "Durand"}, {1, "42"}, {4, "France"}}, {{0, "Martin"}, {4, "Belgique"}}});
        par_ = storage::CompanionPath(data_, "par");
    }

    RestructureWindow& Restructuring() { return Commands().Restructuring(); }
    // The database was open when the restructure button was pressed.
    void ShowFor(const std::string& dataPath) {
        // The path is set directly, without really opening the database, since the window reads
        // only this from the state. A failed assertion here leaves the helper but not the calling
        // test.
        form_->State().DataFilePath = dataPath;
        Commands().Restructure();
        ASSERT_TRUE(Restructuring().isVisible());
    }
    // Reads the file again at each call, so it sees the latest write. An offset past the end
    // throws.
    char MarkByte(int offset) const { return ReadBytes(par_).at(static_cast<std::size_t>(offset)); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the caller still gets a summary.
    storage::ParameterSummary Summary() const {
        storage::ParameterSummary summary;
        EXPECT_EQ(storage::ReadParameterSummary(par_, summary), storage::FileStatus::Ok);
        return summary;
    }

    std::string data_, par_;
};

// Compares the window with the database made in SetUp, then cancels to show that looking alone
// changes nothing.
TEST_F(RestructureWindowTest, ShowingTakesTheDatabaseThatWasOpen) {
    MainWindow& main = Start();
    ShowFor(data_);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(main.State().DataFilePath.empty());
    EXPECT_EQ(FromQString(Restructuring().databaseLabel->text()), data_);
    EXPECT_EQ(Restructuring().RestructurePath(), par_);
    EXPECT_EQ(Restructuring().LabelBox(0)->text(), "Nom");
    // The designer name Edit5 leads to the box of field 4, counted from 0.
    EXPECT_EQ(Restructuring().findChild<QLineEdit*>("Edit5")->text(), "Pays");
    struct Marker {
        int field;
        const char* text;  // null when hidden
    };
    // Covers both types, the gap at field 3 and a field near the end. A field without a label has
    // its type marker hidden.
    for (const Marker& m : {Marker{0, "Texte"}, Marker{1, "Nombre"}, Marker{2, "Texte"}, Marker{3, nullptr},
                            Marker{4, "Texte"}, Marker{21, nullptr}}) {
        SCOPED_TRACE(m.field);
        EXPECT_EQ(Restructuring().TypeMarker(m.field)->isVisibleTo(&Restructuring()), m.text != nullptr);
        if (m.text) {
            EXPECT_EQ(Restructuring().TypeMarker(m.field)->text(), m.text);
        }
    }
    // Compares the widgets themselves: the marker of field 1 is the one the designer calls
    // Label16.
    EXPECT_EQ(Restructuring().findChild<QLabel*>("Label16"), Restructuring().TypeMarker(1));
    EXPECT_FALSE(Restructuring().readOnlyBox->isChecked());
    EXPECT_FALSE(Restructuring().cipherBox->isChecked());
    // Nothing has been edited yet, so there is nothing to validate.
    EXPECT_FALSE(Restructuring().validateButton->isEnabled());
    EXPECT_FALSE(Restructuring().LabelBox(3)->isReadOnly());
    EXPECT_TRUE(dialogs_.Messages().empty());

    // Cancelling writes nothing and leaves no database behind.
    const std::string before = ReadBytes(par_);
    Restructuring().Cancel();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(Restructuring().isVisible());
    EXPECT_EQ(ReadBytes(par_), before);
    EXPECT_TRUE(main.State().DataFilePath.empty());
}

// The window opens in both cases, but with locked boxes. Having no path is silent, while a path
// without its parameter file gives one message.
TEST_F(RestructureWindowTest, NoDatabaseOrNoParameterFileShowsNothingToEdit) {
    Start();
    struct Case {
        std::string dataPath;
        std::vector<std::string> messages;
    };
    const std::string lost = db_.File("Lost.xml");
    for (const Case& c :
         {Case{"", {}}, Case{lost, {"Cannot open file :\n\n " + db_.File("Lost.par") + "\n\nError 31"}}}) {
        SCOPED_TRACE(c.dataPath);
        dialogs_.ClearTranscript();
        ShowFor(c.dataPath);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(FromQString(Restructuring().databaseLabel->text()),
                  c.dataPath.empty() ? Ansi("AUCUNE BASE SELECTIONNÉE") : c.dataPath);
        EXPECT_TRUE(Restructuring().LabelBox(0)->isReadOnly());
        EXPECT_EQ(Restructuring().TypeMarker(0)->text(), "--------");
        // Hides the window again, so that the visibility check in the next ShowFor tests a new
        // showing.
        Restructuring().Cancel();
    }
}

// A label decides whether a field is seen, not whether its data exists. The test hides field 4,
// gives it a new label and finds the old value.
TEST_F(RestructureWindowTest, EmptiedLabelHidesTheFieldAndANewLabelBringsItBack) {
    MainWindow& main = Start();
    const std::string dataBefore = ReadBytes(data_);
    ShowFor(data_);
    // An empty text sends just the Backspace on the selected label. Going through key events
    // matters, because the button must be enabled by the edit.
    Retype(Restructuring().findChild<QLineEdit*>("Edit5"), "");
    EXPECT_TRUE(Restructuring().validateButton->isEnabled());
    Restructuring().Validate();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages()[0].Text, FillIn(Text(TextId::RestructureDone, 'F'), data_));
    EXPECT_FALSE(Restructuring().isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(Summary().FieldDefined(4));
    // The emptied label is stored as one zero byte followed by 14 spaces, which is what makes the
    // field undefined.
    EXPECT_EQ(ReadBytes(par_).substr(storage::LabelOffset(4), 15),
              std::string(1, '\0') + std::string(14, ' '));
    EXPECT_EQ(ReadBytes(data_), dataBefore);

    ShowFor(data_);
    EXPECT_FALSE(Restructuring().TypeMarker(4)->isVisibleTo(&Restructuring()));
    Retype(Restructuring().findChild<QLineEdit*>("Edit5"), QString::fromUtf8("Région"));
    Restructuring().Validate();
    EXPECT_TRUE(Summary().FieldDefined(4));
    // The accented letter is one ANSI byte in the file, E9, although it was typed as Unicode.
    EXPECT_EQ(Summary().labels[4], "R\xE9gion");
    EXPECT_EQ(ReadBytes(data_), dataBefore);
    dataset::Dataset data;
    data.LoadFromFile(data_);
    data.First();
    // The value entered in SetUp is still there under the new label.
    EXPECT_EQ(data.FieldText(4), "France");
}

TEST_F(RestructureWindowTest, FirstTwoLabelsAreRequired) {
    Start('E');
    const std::string before = ReadBytes(par_);
    ShowFor(data_);
    // Edit2 is the box of field 1, the second of the two labels that may not be empty.
    Retype(Restructuring().findChild<QLineEdit*>("Edit2"), "");
    Restructuring().Validate();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "You must load an existing database, \nand provide a name for at least the two first fields");
    EXPECT_EQ(ReadBytes(par_), before);
    // After the refusal the window stays open, so the entry can be corrected.
    EXPECT_TRUE(Restructuring().isVisible());
}

// Goes through five showings of one database, each relying on the marks the previous validation
// left in the file. The order of the steps therefore matters.
TEST_F(RestructureWindowTest, MarksFollowTheCheckBoxesAndTheCipherBoxClick) {
    Start();
    // Ciphering chosen: the next open starts with Save enabled.
    ShowFor(data_);
    // click() acts as the user would and sends the clicked signal, which merely setting the check
    // state would not do. The window has to remember the click apart from the state of the box.
    Restructuring().cipherBox->click();
    EXPECT_TRUE(Restructuring().validateButton->isEnabled());
    EXPECT_TRUE(Restructuring().CipherBoxClicked());
    Restructuring().Validate();
    // Byte 13 is the read-only mark, 14 the cipher choice and 15 the save-pending mark.
    EXPECT_EQ(ReadBytes(par_).substr(13, 3), " CS");

    // Validated again without touching the cipher box: the save-pending mark goes.
    ShowFor(data_);
    EXPECT_TRUE(Restructuring().cipherBox->isChecked());
    EXPECT_FALSE(Restructuring().CipherBoxClicked());
    // Types the same label again: this counts as an edit but leaves the stored label as it was.
    Retype(Restructuring().LabelBox(0), "Nom");
    Restructuring().Validate();
    EXPECT_EQ(ReadBytes(par_).substr(13, 3), " C ");

    // Protected: the labels stay read-only until the protection is removed and the window shown again.
    ShowFor(data_);
    Restructuring().readOnlyBox->click();
    Restructuring().Validate();
    EXPECT_EQ(MarkByte(13), 'P');
    ShowFor(data_);
    EXPECT_TRUE(Restructuring().readOnlyBox->isChecked());
    EXPECT_TRUE(Restructuring().LabelBox(5)->isReadOnly());
    Restructuring().readOnlyBox->click();
    // Unticking the box does not unlock the labels at once; the lock was decided when the window
    // was shown.
    EXPECT_TRUE(Restructuring().LabelBox(5)->isReadOnly());
    Restructuring().Validate();
    // Validating removes the 'P' and keeps the cipher choice made three showings earlier.
    EXPECT_EQ(ReadBytes(par_).substr(13, 3), " C ");
    ShowFor(data_);
    EXPECT_FALSE(Restructuring().LabelBox(5)->isReadOnly());
}

}  // namespace
