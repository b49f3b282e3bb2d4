/*
 * Drives the retype window as a user would and checks the files it leaves behind. A test makes a
 * database, ShowFor passes its path through the session state and opens the window, Choose clicks
 * a type, and Validate or Cancel ends the visit. The main window is hidden meanwhile and comes
 * back afterwards. Questions and the final message go to the scripted dialogs_, whose answers must
 * be queued before Validate is called.
 */
#include "definition/retype_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "definition/definition_window_fixture.h"
#include "definition/retype.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "storage/data_file.h"
#include "storage/parameter_summary.h"

using namespace morvane;
using morvane::test::ReadBytes;

namespace {

class RetypeWindowTest : public test::DefinitionWindows {
protected:
    // F08 is a number field without a label: hidden, its type still written back.
    std::string MakeRetypeDatabase(const std::string& base) {
        const std::string data =
            MakeDatabase(base, {{0, "Nom"}, {1, "Code"}, {2, "Ville"}, {3, "Note"}, {4, "Rang"}}, {7});
        definition::test_support::AddRecords(
            data, {{{0, "Durand"}, {1, "12"}, {2, "Paris"}, {3, "x"}, {4, "3"}, {7, "1.5"}},
                   {{0, "Martin"}, {1, "7"}, {2, "Lyon"}, {3, "4"}}});
        return data;
    }

    RetypeWindow& Retyping() { return Commands().Retyping(); }
    // The command takes the path from the session state, so it has to be set before Retype(). An
    // empty path still opens the window, with its type choices disabled.
    void ShowFor(const std::string& dataPath) {
        form_->State().DataFilePath = dataPath;
        Commands().Retype();
        ASSERT_TRUE(Retyping().isVisible());
    }
    // Item 0 is text and item 1 is number. A real click is used so that the window reacts as it
    // does for a user, for instance by enabling the validate button.
    void Choose(int field, int item) { Retyping().TypeChoice(field)->Item(item)->click(); }
    static std::string Rows(const std::string& dataFileBytes) {
        return dataFileBytes.substr(dataFileBytes.find("<ROWDATA>"));
    }
};

TEST_F(RetypeWindowTest, ShowingListsTheDefinedFieldsWithTheirStoredTypes) {
    MainWindow& main = Start();
    ShowFor("");
    EXPECT_EQ(FromQString(Retyping().databaseLabel->text()), Ansi("AUCUNE BASE SELECTIONNÉE"));
    EXPECT_FALSE(Retyping().TypeChoice(1)->isEnabled());
    Retyping().Cancel();
    EXPECT_TRUE(main.isVisible());

    const std::string data = MakeRetypeDatabase("Base");
    ShowFor(data);
    EXPECT_FALSE(main.isVisible());
    // The path is cleared from the session state once the window has it; the window keeps its own
    // copy, shown in databaseLabel.
    EXPECT_TRUE(main.State().DataFilePath.empty());
    EXPECT_EQ(FromQString(Retyping().databaseLabel->text()), data);
    EXPECT_EQ(Retyping().RetypePath(), storage::CompanionPath(data, "par"));
    EXPECT_EQ(Retyping().LabelBox(2)->text(), "Ville");
    EXPECT_TRUE(Retyping().LabelBox(2)->isReadOnly());
    EXPECT_EQ(Retyping().firstFieldTypeLabel->text(), "Texte");
    EXPECT_FALSE(Retyping().memoFieldTypeLabel->isVisibleTo(&Retyping()));
    EXPECT_FALSE(Retyping().LabelBox(5)->isVisibleTo(&Retyping()));
    // The object names do not follow the field numbers throughout: RadioGroup8 belongs to index 7
    // (F08), but RadioGroup12 belongs to index 16 (F17).
    RadioGroup* f08 = Retyping().findChild<RadioGroup*>("RadioGroup8");
    ASSERT_EQ(f08, Retyping().TypeChoice(7));
    EXPECT_FALSE(f08->isVisibleTo(&Retyping()));
    EXPECT_EQ(f08->ItemIndex(), 1);
    EXPECT_EQ(Retyping().findChild<RadioGroup*>("RadioGroup12"), Retyping().TypeChoice(16));
    // Nothing can be validated until a type differs from the stored one.
    EXPECT_FALSE(Retyping().validateButton->isEnabled());
    Choose(4, 1);
    EXPECT_TRUE(Retyping().validateButton->isEnabled());
}

TEST_F(RetypeWindowTest, NumberTypeRewritesTheDeclarationAndKeepsEveryRow) {
    MainWindow& main = Start();
    const std::string data = MakeRetypeDatabase("Base");
    const std::string par = storage::CompanionPath(data, "par");
    const std::string before = ReadBytes(data);
    ShowFor(data);
    Choose(4, 1);  // F05
    Retyping().Validate();

    // F05 holds "3" in one row and nothing in the other, so no question comes before the closing
    // message.
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages()[0].Text, FillIn(Text(TextId::RetypeDone, 'F'), data));
    EXPECT_FALSE(Retyping().isVisible());
    EXPECT_TRUE(main.isVisible());

    const std::string parBytes = ReadBytes(par);
    EXPECT_EQ(parBytes.substr(340, 6), "integr");
    // F08 is hidden, yet its number type must survive the rewrite; a window that wrote back just
    // the visible fields would lose it.
    EXPECT_EQ(parBytes.substr(storage::TypeOffset(7), 6), "integr");
    EXPECT_EQ(parBytes.substr(storage::TypeOffset(2), 6), "string");
    EXPECT_EQ(parBytes.substr(1700, 6), "string");
    const std::string after = ReadBytes(data);
    EXPECT_EQ(after.substr(320, 55), "<FIELD attrname=\"F05\" fieldtype=\"r8\"/>" + std::string(17, ' '));
    EXPECT_EQ(Rows(after), Rows(before));
    EXPECT_EQ(ReadBytes(data + ".bak2"), before);

    dataset::Dataset loaded;
    loaded.LoadFromFile(data);
    EXPECT_EQ(loaded.Field(4).kind, dataset::FieldKind::Number);
    EXPECT_EQ(loaded.Field(7).kind, dataset::FieldKind::Number);
    EXPECT_EQ(loaded.Field(2).kind, dataset::FieldKind::Text);
}

TEST_F(RetypeWindowTest, EveryFieldWithNonNumbersIsAskedAboutAndCancelWritesNothing) {
    Start();
    struct Case {
        std::vector<DialogAnswer> answers;
        bool written;
    };
    int n = 0;
    for (const Case& c :
         {Case{{DialogAnswer::Cancel}, false}, Case{{DialogAnswer::Yes, DialogAnswer::Cancel}, false},
          Case{{DialogAnswer::Yes, DialogAnswer::Yes}, true}}) {
        SCOPED_TRACE(c.answers.size());
        // A new database for each case, so that a .bak2 file found at the end can come only from
        // this case.
        const std::string data = MakeRetypeDatabase("Base" + std::to_string(++n));
        const std::string par = storage::CompanionPath(data, "par");
        const std::string dataBefore = ReadBytes(data), parBefore = ReadBytes(par);
        ShowFor(data);
        // Drops the messages of the previous case; the indexes below count from the first question
        // of this one.
        dialogs_.ClearTranscript();
        Choose(2, 1);  // F03: "Paris", "Lyon"
        Choose(3, 1);  // F04: "x", "4"
        for (DialogAnswer a : c.answers) dialogs_.QueueAnswer(a);
        Retyping().Validate();

        // Questions come in field order. Both values of F03 are words, hence 2, while F04 has "x"
        // and "4", hence 1.
        const std::vector<std::string> questions = {definition::NonNumberQuestion({2, "Ville", 2}, 'F').text,
                                                    definition::NonNumberQuestion({3, "Note", 1}, 'F').text};
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_GT(dialogs_.Messages().size(), i);
            EXPECT_EQ(dialogs_.Messages()[i].Kind, MessageKind::Confirmation);
            EXPECT_EQ(dialogs_.Messages()[i].Buttons, MessageButtons::YesCancel);
            EXPECT_EQ(dialogs_.Messages()[i].Text, questions[i]);
        }
        // A Cancel ends the questions at once, giving one or two messages. Two Yes answers give
        // two questions and the closing message, three in all.
        EXPECT_EQ(dialogs_.Messages().size(), c.answers.size() + (c.written ? 1 : 0));
        EXPECT_EQ(ReadBytes(data) == dataBefore, !c.written);
        EXPECT_EQ(ReadBytes(par) == parBefore, !c.written);
        EXPECT_EQ(std::filesystem::exists(data + ".bak2"), c.written);
        EXPECT_EQ(Retyping().isVisible(), !c.written);
        // After a refusal the window stays open for another try, so it is closed here before the
        // next case opens it.
        if (!c.written) Retyping().Cancel();
    }
}

}  // namespace
