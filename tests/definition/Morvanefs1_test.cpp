/*
 * Drives the window that creates a new database, from the main window's toolbar button to the
 * files on disk. Start opens the main window, ToolButton2 hides it and shows Form2, and Form2
 * gives way to the main window again when it is cancelled, closed or has created the database.
 * Errors and a cancelled file dialog leave Form2 open with nothing written. The scripted dialog
 * service supplies the file names and records each request and message for the checks.
 */
#include "definition/Morvanefs1.h"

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

class NewDatabaseWindow : public test::DefinitionWindows {
protected:
    TForm2& Form2() { return Commands().Form2(); }
    // Designer numbers do not follow field numbers: Edit26 is the label of F12 and RadioGroup13
    // its type. findChild gives null for a name that does not exist, so a mistyped one fails at
    // its first use.
    QLineEdit* Box(const char* designerName) { return Form2().findChild<QLineEdit*>(designerName); }
    RadioGroup* Choice(const char* designerName) { return Form2().findChild<RadioGroup*>(designerName); }
};

TEST_F(NewDatabaseWindow, ToolbarButtonStopsTheSearchHidesTheMainWindowAndShowsAResetWindow) {
    TForm1& main = Start();
    // Puts the main window in the state of a running search, which the toolbar button then has to
    // undo: stop button shown, radio group enabled and off its first choice.
    main.BitBtn25->show();
    main.RadioGroup1->setEnabled(true);
    main.RadioGroup1->SetItemIndex(1);
    main.ToolButton2->click();
    EXPECT_TRUE(main.State().SearchAbandon);
    EXPECT_FALSE(main.BitBtn25->isVisible());
    EXPECT_EQ(main.RadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(main.RadioGroup1->isEnabled());
    EXPECT_FALSE(main.isVisible());
    ASSERT_TRUE(Form2().isVisible());

    // What a showing leaves behind is gone at the next one.
    Form2().Edit25->setText("Old");
    Form2().LabelBox(5)->setText("Old label");
    Form2().TypeChoice(5)->SetItemIndex(1);
    Form2().WidthBox(3)->setText("20");
    Form2().BitBtn2->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(Form2().isVisible());
    main.ToolButton2->click();
    EXPECT_TRUE(Form2().Edit25->text().isEmpty());
    EXPECT_TRUE(Form2().LabelBox(5)->text().isEmpty());
    EXPECT_EQ(Form2().TypeChoice(5)->ItemIndex(), 0);
    // A width starts at 145, not empty, so the 20 typed above must have been replaced.
    EXPECT_EQ(Form2().WidthBox(3)->text(), "145");
    // isVisibleTo looks at whether the box is hidden within the form, whatever the state of the
    // form itself.
    EXPECT_FALSE(Form2().WidthBox(3)->isVisibleTo(&Form2()));
    EXPECT_FALSE(Form2().Label14->isVisibleTo(&Form2()));

    // Closing the window by its frame brings the main window back too.
    Form2().close();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(NewDatabaseWindow, NameAndFirstTwoLabelsAreRequiredBeforeTheDialog) {
    struct Case {
        const char *name, *first, *second;
    };
    Start();
    Commands().ToolButton2Click();
    // Each case leaves just one of the three required entries empty, so each is shown to be needed
    // by itself.
    for (const Case& c : {Case{"", "Nom", "Ville"}, Case{"Base", "", "Ville"}, Case{"Base", "Nom", ""}}) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.first + "|" + c.second);
        // Without this the messages of earlier passes would add up and the count of one would fail
        // from the second pass on.
        dialogs_.ClearTranscript();
        Form2().Edit25->setText(c.name);
        Box("Edit1")->setText(c.first);
        Box("Edit2")->setText(c.second);
        Form2().BitBtn1Click();
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(
            dialogs_.Messages()[0].Text,
            Ansi("Vous devez indiquer un nom pour la nouvelle base de données, \net un nom pour les deux "
                 "premiers champs au moins"));
        // The entries are checked before the file dialog opens, so no answer is queued here.
        EXPECT_TRUE(dialogs_.FileRequests().empty());
        EXPECT_TRUE(Form2().isVisible());
        // What was typed stays, so that the user need only fill in what is missing.
        EXPECT_EQ(Form2().Edit25->text(), c.name);
    }
    EXPECT_TRUE(std::filesystem::is_empty(db_.Path()));
}

TEST_F(NewDatabaseWindow, CreatesTheFilesFromTheWindowAndReturnsToTheMainWindow) {
    TForm1& main = Start();
    Commands().ToolButton2Click();
    // Types chosen first survive the erase button, which empties the boxes.
    Choice("RadioGroup2")->SetItemIndex(1);   // F02
    Choice("RadioGroup13")->SetItemIndex(1);  // F12
    Choice("RadioGroup16")->SetItemIndex(1);  // F15, left without a label
    // This width is erased again below, and the created file must therefore hold 145 for F01, not
    // 300.
    Form2().WidthBox(0)->setText("300");
    Form2().BitBtn3Click();
    EXPECT_TRUE(Form2().WidthBox(0)->text().isEmpty());
    EXPECT_EQ(Choice("RadioGroup2")->ItemIndex(), 1);

    Form2().Edit25->setText("Clients");
    Box("Edit1")->setText("Nom");
    Box("Edit2")->setText(QString::fromUtf8("Âge"));
    Box("Edit5")->setText("Ville");
    Box("Edit26")->setText("Cotisation");        // F12
    Box("Edit36")->setText("Notes de quinze!");  // F22, cut to the 15 characters the box takes
    const std::string base = db_.File("Clients");
    // The name is given without an extension; the window has to add .xml and .par itself.
    dialogs_.QueueFileName(base);
    Form2().BitBtn1Click();

    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    const FileChoice& choice = dialogs_.FileRequests()[0].Choice;
    EXPECT_TRUE(dialogs_.FileRequests()[0].Save);
    EXPECT_EQ(choice.Title, Ansi("Choix du repertoire pour la nouvelle base de données"));
    EXPECT_EQ(choice.Filter, "xml|*.xml");
    EXPECT_EQ(choice.FileName, "Clients");
    EXPECT_TRUE(choice.DefaultExtension.empty());
    // The dialog does not ask about overwriting, so refusing an existing database is left to the
    // window, as the next test checks.
    EXPECT_FALSE(choice.OverwritePrompt);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages()[0].Text, FillIn(Text(TextId::CreateDone, 'F'), base + ".xml"));
    EXPECT_FALSE(Form2().isVisible());
    EXPECT_TRUE(main.isVisible());
    // Creating a database does not open it.
    EXPECT_FALSE(main.State().DatabaseOpen);

    storage::ParameterSummary summary;
    ASSERT_EQ(storage::ReadParameterSummary(base + ".par", summary), storage::FileStatus::Ok);
    EXPECT_EQ(summary.labels[0], "Nom");
    // The box holds Unicode while the file holds ANSI, where the circumflex A is the single byte
    // C2.
    EXPECT_EQ(summary.labels[1], "\xC2ge");
    EXPECT_EQ(summary.labels[4], "Ville");
    EXPECT_EQ(summary.labels[11], "Cotisation");
    EXPECT_EQ(summary.labels[21], "Notes de quinze");
    // The picture's label was not typed: it is the fixed last block, and reads back padded with
    // blanks to 15 characters.
    EXPECT_EQ(summary.labels[22], "PHOTO          ");
    // The erase button left the width boxes empty, and an empty width is stored as 145.
    for (int k = 0; k < 23; ++k) EXPECT_EQ(summary.widths[static_cast<std::size_t>(k)], 145) << k;

    dataset::Dataset data;
    data.LoadFromFile(base + ".xml");
    for (const auto& field : data.Fields()) {
        // F15 is a number although it has no label: the type chosen is kept for unused fields too.
        const bool number = field.name == "F02" || field.name == "F12" || field.name == "F15";
        EXPECT_EQ(field.kind, number ? dataset::FieldKind::Number : dataset::FieldKind::Text) << field.name;
    }
    // All 23 fields are declared, labelled or not: F01 to F22 and the picture.
    EXPECT_EQ(data.FieldCount(), 23);
}

TEST_F(NewDatabaseWindow, ExistingDatabaseOrCancelledDialogWritesNothingAndKeepsTheWindow) {
    Start('E');
    const std::string existing = MakeDatabase("Clients", {{0, "A"}, {1, "B"}});
    const std::string before = ReadBytes(existing);
    Commands().ToolButton2Click();
    Form2().Edit25->setText("Clients");
    Box("Edit1")->setText("Nom");
    Box("Edit2")->setText("Ville");

    // Chosen without its extension, so the existing file is found only if .xml is added before
    // looking.
    dialogs_.QueueFileName(db_.File("Clients"));
    Form2().BitBtn1Click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "The database \n" + existing + "\nalready exist.\nDestroy it or choose another name.");
    EXPECT_EQ(dialogs_.FileRequests()[0].Choice.Title, "Directory for the new database");
    EXPECT_EQ(ReadBytes(existing), before);
    EXPECT_TRUE(Form2().isVisible());

    dialogs_.ClearTranscript();
    dialogs_.QueueFileCancel();
    Form2().BitBtn1Click();
    EXPECT_TRUE(dialogs_.Messages().empty());
    // Still the two files of the existing database and nothing new.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(db_.Path()), {}), 2);
    EXPECT_TRUE(Form2().isVisible());
}

}  // namespace
