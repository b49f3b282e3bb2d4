/*
 * Drives the window that creates a database through its widgets, with scripted dialogs standing in
 * for the user's answers. The main window's button or NewDatabase shows it, the tests fill its
 * boxes, and CreateDatabase checks the entries, asks for a file name, writes the files and returns
 * to the main window. Answers must be queued before CreateDatabase runs, and the transcript
 * cleared where a later count must start from zero. The results are read back from the parameter
 * and data files, not from the window.
 */
#include "definition/new_database_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "definition/definition_window_fixture.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/radio_group.h"
#include "storage/parameter_summary.h"

using namespace morvane;
using morvane::test::ReadBytes;

namespace {

class NewDatabaseWindowTest : public test::DefinitionWindows {
protected:
    NewDatabaseWindow& Creation() { return Commands().Creation(); }
    // Finds a box by its designer name, and gives null when no child has that name. The designer
    // numbers do not follow the fields: Edit5 is F05, but Edit26 is F12 and Edit36 is F22.
    // LabelBox takes the zero-based field index instead.
    QLineEdit* Box(const char* designerName) { return Creation().findChild<QLineEdit*>(designerName); }
    RadioGroup* Choice(const char* designerName) { return Creation().findChild<RadioGroup*>(designerName); }
};

// The search controls are first put in the state a running search could leave, so that each reset
// checked below is a real change.
TEST_F(NewDatabaseWindowTest, ToolbarButtonStopsTheSearchHidesTheMainWindowAndShowsAResetWindow) {
    MainWindow& main = Start();
    main.searchNextButton->show();
    main.filterModeGroup->setEnabled(true);
    main.filterModeGroup->SetItemIndex(1);
    main.newDatabaseButton->click();
    EXPECT_TRUE(main.State().SearchAbandon);
    EXPECT_FALSE(main.searchNextButton->isVisible());
    EXPECT_EQ(main.filterModeGroup->ItemIndex(), 0);
    EXPECT_FALSE(main.filterModeGroup->isEnabled());
    EXPECT_FALSE(main.isVisible());
    ASSERT_TRUE(Creation().isVisible());

    // What a showing leaves behind is gone at the next one.
    Creation().nameBox->setText("Old");
    Creation().LabelBox(5)->setText("Old label");
    Creation().TypeChoice(5)->SetItemIndex(1);
    // 145 is the width shown at every fresh opening, so 20 can only disappear if the box is filled
    // again.
    Creation().WidthBox(3)->setText("20");
    Creation().closeButton->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(Creation().isVisible());
    main.newDatabaseButton->click();
    EXPECT_TRUE(Creation().nameBox->text().isEmpty());
    EXPECT_TRUE(Creation().LabelBox(5)->text().isEmpty());
    EXPECT_EQ(Creation().TypeChoice(5)->ItemIndex(), 0);
    EXPECT_EQ(Creation().WidthBox(3)->text(), "145");
    // isVisibleTo asks whether the widget would show if the window did, so it tests the widget's
    // own hidden state. The width box is hidden yet still holds its 145.
    EXPECT_FALSE(Creation().WidthBox(3)->isVisibleTo(&Creation()));
    EXPECT_FALSE(Creation().widthHeading->isVisibleTo(&Creation()));

    // Closing the window by its frame brings the main window back too.
    Creation().close();
    EXPECT_TRUE(main.isVisible());
}

// Each case leaves exactly one of the three required entries empty, so no refusal can be due to
// another entry.
TEST_F(NewDatabaseWindowTest, NameAndFirstTwoLabelsAreRequiredBeforeTheDialog) {
    struct Case {
        const char *name, *first, *second;
    };
    Start();
    Commands().NewDatabase();
    for (const Case& c : {Case{"", "Nom", "Ville"}, Case{"Base", "", "Ville"}, Case{"Base", "Nom", ""}}) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.first + "|" + c.second);
        // Without this the messages of earlier cases would add up and the count of one would fail
        // from the second case on.
        dialogs_.ClearTranscript();
        Creation().nameBox->setText(c.name);
        Box("Edit1")->setText(c.first);
        Box("Edit2")->setText(c.second);
        Creation().CreateDatabase();
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(
            dialogs_.Messages()[0].Text,
            Ansi("Vous devez indiquer un nom pour la nouvelle base de données, \net un nom pour les deux "
                 "premiers champs au moins"));
        // The refusal comes before the file dialog, and the window keeps what was typed.
        EXPECT_TRUE(dialogs_.FileRequests().empty());
        EXPECT_TRUE(Creation().isVisible());
        EXPECT_EQ(Creation().nameBox->text(), c.name);
    }
    // Checked after all three refusals: none of them left a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(db_.Path()));
}

// Follows one creation from the entries to the bytes on disk, including an accent, a label that is
// too long, an emptied width and a number type on a field without a label.
TEST_F(NewDatabaseWindowTest, CreatesTheFilesFromTheWindowAndReturnsToTheMainWindow) {
    MainWindow& main = Start();
    Commands().NewDatabase();
    // Types chosen first survive the erase button, which empties the boxes.
    Choice("RadioGroup2")->SetItemIndex(1);   // F02
    Choice("RadioGroup13")->SetItemIndex(1);  // F12
    Choice("RadioGroup16")->SetItemIndex(1);  // F15, left without a label
    // The erase button blanks this 300, and F01 still gets width 145 in the parameter file below,
    // so an empty width box falls back to the default.
    Creation().WidthBox(0)->setText("300");
    Creation().EraseEntries();
    EXPECT_TRUE(Creation().WidthBox(0)->text().isEmpty());
    EXPECT_EQ(Choice("RadioGroup2")->ItemIndex(), 1);

    Creation().nameBox->setText("Clients");
    Box("Edit1")->setText("Nom");
    // Entered as Unicode but stored in the ANSI code page, where the first letter is the single
    // byte C2 expected below.
    Box("Edit2")->setText(QString::fromUtf8("Âge"));
    Box("Edit5")->setText("Ville");
    Box("Edit26")->setText("Cotisation");        // F12
    Box("Edit36")->setText("Notes de quinze!");  // F22, cut to the 15 characters the box takes
    const std::string base = db_.File("Clients");
    // The queued answer has no extension. The creation adds .par and .xml to it, as the paths read
    // back below show.
    dialogs_.QueueFileName(base);
    Creation().CreateDatabase();

    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    const FileChoice& choice = dialogs_.FileRequests()[0].Choice;
    EXPECT_TRUE(dialogs_.FileRequests()[0].Save);
    EXPECT_EQ(choice.Title, Ansi("Choix du repertoire pour la nouvelle base de données"));
    EXPECT_EQ(choice.Filter, "xml|*.xml");
    EXPECT_EQ(choice.FileName, "Clients");
    EXPECT_TRUE(choice.DefaultExtension.empty());
    // The dialog need not ask about overwriting, because creation itself refuses a database that
    // exists, as the next test shows.
    EXPECT_FALSE(choice.OverwritePrompt);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages()[0].Text, FillIn(Text(TextId::CreateDone, 'F'), base + ".xml"));
    EXPECT_FALSE(Creation().isVisible());
    EXPECT_TRUE(main.isVisible());
    // Creating a database does not open it.
    EXPECT_FALSE(main.State().DatabaseOpen);

    storage::ParameterSummary summary;
    ASSERT_EQ(storage::ReadParameterSummary(base + ".par", summary), storage::FileStatus::Ok);
    EXPECT_EQ(summary.labels[0], "Nom");
    EXPECT_EQ(summary.labels[1], "\xC2ge");
    EXPECT_EQ(summary.labels[4], "Ville");
    EXPECT_EQ(summary.labels[11], "Cotisation");
    EXPECT_EQ(summary.labels[21], "Notes de quinze");
    // The 23rd label is not typed in the window. It is written as a fixed word padded with spaces
    // to 15 characters, 5 letters and 10 spaces.
    EXPECT_EQ(summary.labels[22], "PHOTO          ");
    for (int k = 0; k < 23; ++k) EXPECT_EQ(summary.widths[static_cast<std::size_t>(k)], 145) << k;

    dataset::Dataset data;
    data.LoadFromFile(base + ".xml");
    for (const auto& field : data.Fields()) {
        // F15 is a number although it has no label, so the type follows the choice alone.
        const bool number = field.name == "F02" || field.name == "F12" || field.name == "F15";
        EXPECT_EQ(field.kind, number ? dataset::FieldKind::Number : dataset::FieldKind::Text) << field.name;
    }
    // All 23 fields are made, not just the five that were labelled.
    EXPECT_EQ(data.FieldCount(), 23);
}

// Both ways out of the dialog without a creation are tried in one window, which has to stay open
// for the second attempt.
TEST_F(NewDatabaseWindowTest, ExistingDatabaseOrCancelledDialogWritesNothingAndKeepsTheWindow) {
    Start('E');
    const std::string existing = MakeDatabase("Clients", {{0, "A"}, {1, "B"}});
    const std::string before = ReadBytes(existing);
    Commands().NewDatabase();
    Creation().nameBox->setText("Clients");
    Box("Edit1")->setText("Nom");
    Box("Edit2")->setText("Ville");

    // The base name without extension must still be recognised as the existing Clients.xml.
    dialogs_.QueueFileName(db_.File("Clients"));
    Creation().CreateDatabase();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "The database \n" + existing + "\nalready exist.\nDestroy it or choose another name.");
    EXPECT_EQ(dialogs_.FileRequests()[0].Choice.Title, "Directory for the new database");
    EXPECT_EQ(ReadBytes(existing), before);
    EXPECT_TRUE(Creation().isVisible());

    // Clears the first refusal, so that the empty message list below speaks for the cancelled
    // dialog only.
    dialogs_.ClearTranscript();
    dialogs_.QueueFileCancel();
    Creation().CreateDatabase();
    EXPECT_TRUE(dialogs_.Messages().empty());
    // The two entries are the .par and .xml files made at the start of the test.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(db_.Path()), {}), 2);
    EXPECT_TRUE(Creation().isVisible());
}

}  // namespace
