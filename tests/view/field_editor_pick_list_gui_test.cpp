// The field text editor and the value pick lists through the main window.
#include <QComboBox>
#include <QPlainTextEdit>
#include <filesystem>

#include "platform/ui/pick_list_box.h"
#include "storage/cipher.h"
#include "support/main_window_fixture.h"
#include "view/field_editor_controller.h"
#include "view/field_text_window.h"
#include "view/pick_list_controller.h"

using namespace morvane;
using namespace morvane::test;

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Fields are numbered from 1 here, so {22, "..."} lands at index 21, the index under which
// OpenSmall labels Notes. A field number of 0 would wrap to a huge index.
storage::RowValues Row(std::initializer_list<std::pair<int, std::string>> set) {
    storage::RowValues r;
    for (const auto& [field, value] : set) r[static_cast<std::size_t>(field - 1)] = value;
    return r;
}

// Opens a five-record database in the main window and drives it through real mouse and key events.
// The helpers take field indexes from 0, unlike Row, so DoubleClick(1) and Items(1) both concern
// Ville.
class FieldEditor : public MainWindowTest {
protected:
    // F01 Nom, F02 Ville, F03 Age (number), F22 Notes; records in F01 order.
    MainWindow& OpenSmall(char readOnlyMark = '\0', const std::string& name = "Small") {
        // The rows are chosen for the list tests: Lyon occurs twice, Paris in two spellings, B has
        // no Ville, and the ages sort differently as numbers than as text.
        const std::string path =
            MakeDatabase(name, {{0, "Nom"}, {1, "Ville"}, {2, "Age", true}, {21, "Notes"}},
                         {Row({{1, "A"}, {2, "Lyon"}, {3, "10"}, {22, "one\r\ntwo"}}),
                          Row({{1, "B"}, {3, "9"}}), Row({{1, "C"}, {2, "Paris"}, {3, "9.5"}}),
                          Row({{1, "D"}, {2, "Lyon"}}), Row({{1, "E"}, {2, "paris"}})});
        // The mark is written to the .par file on disk, so it has to be there before the window
        // opens the database.
        if (readOnlyMark) SetMark(path, storage::Mark::ReadOnly, readOnlyMark);
        MainWindow& form = Start();
        Open(path);
        // ASSERT macros need a function returning void, so this one uses EXPECT and prints the
        // first dialog message, if there is one, to explain a failed opening.
        EXPECT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        EXPECT_TRUE(form.dataSource->MoveToRow(0));
        return form;
    }
    FieldTextWindow& Editor() { return Form().FieldEditor().Editor(); }
    void DoubleClick(int field) {
        QWidget* editor = Form().FieldRowAt(field).EditorWidget();
        // A QPlainTextEdit takes its mouse events through its viewport, so the click is sent there
        // and not to the frame around it.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) editor = memo->viewport();
        QTest::mouseDClick(editor, Qt::LeftButton);
    }
    std::string Value(int row, int field) const {
        // Reads the record itself, not the widget. The row counts from 0, whereas RecNo counts
        // from 1.
        return std::string(form_->records.DisplayText(row, field));
    }
    void TypeInEditor(const QString& text) {
        // A selection is left alone so that typing replaces it; without one the cursor goes to the
        // end and the text is appended.
        if (!Editor().textEditor->textCursor().hasSelection())
            Editor().textEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(Editor().textEditor, text);
    }
    QStringList Items(int field) {
        QComboBox* list = Form().FieldRowAt(field).PickList;
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }
    int IndexOf(int field, const char* item) { return static_cast<int>(Items(field).indexOf(item)); }
    void DropDown(int field) {
        // Calls the controller directly, with no popup on screen. The items outlive CloseUp, so
        // Items and IndexOf can read them afterwards.
        Form().PickLists().DropDown(field);
        Form().PickLists().CloseUp(field);
    }
};

TEST_F(FieldEditor, OpensOnlyForTextFieldsOfAnOpenDatabase) {
    Start();
    DoubleClick(0);
    EXPECT_FALSE(Editor().isVisible());

    // Start builds the new window before its assignment destroys the old one; resetting first
    // keeps two main windows from existing together.
    form_.reset();
    MainWindow& form = OpenSmall();
    DoubleClick(2);  // a number field
    EXPECT_FALSE(Editor().isVisible());
    DoubleClick(1);
    ASSERT_TRUE(Editor().isVisible());
    EXPECT_EQ(Editor().windowTitle(), "Ville");
    EXPECT_EQ(Editor().textEditor->toPlainText(), "Lyon");
    EXPECT_EQ(Editor().MaxLength(), 4000);
    EXPECT_EQ(form.State().EditedFieldNumber, 2);

    // Another field while it is open: its text and caption replace the first.
    TypeInEditor("zzz");
    DoubleClick(21);
    EXPECT_EQ(Editor().windowTitle(), "Notes");
    // The stored CR LF appears as a single line feed in the editor; the write-back test checks the
    // way back.
    EXPECT_EQ(Editor().textEditor->toPlainText(), "one\ntwo");
    EXPECT_EQ(Editor().MaxLength(), 9000);
    // The number is not simply the index plus one: index 1 gives 2, but index 21 gives 23.
    EXPECT_EQ(form.State().EditedFieldNumber, 23);
    // Switching fields must clear the modified flag, because hiding the window writes modified
    // text back and would otherwise store something the user never typed here.
    EXPECT_FALSE(Editor().Modified());
    Editor().hide();
    EXPECT_EQ(Value(0, 1), "Lyon");
    // The typed text was never written: the database is as it was.
    EXPECT_FALSE(form.State().Modified);
    EXPECT_FALSE(form.saveButton->isEnabled());

    // Closed without typing, or with the text typed back: nothing changes.
    DoubleClick(0);
    Editor().FinishOnDoubleClick();
    EXPECT_FALSE(Editor().isVisible());
    DoubleClick(0);
    TypeInEditor("x");
    // Typing and erasing one character restores the original text, and finishing must then leave
    // the database unmodified even though keys were pressed.
    QTest::keyClick(Editor().textEditor, Qt::Key_Backspace);
    Editor().FinishOnDoubleClick();
    EXPECT_FALSE(form.State().Modified);

    // F04 is the editor named DBEdit12.
    EXPECT_EQ(view::EditorNumber(3), 12);
    // Editor numbers do not follow the field order: index 3 has 12, while index 6 has 8.
    EXPECT_EQ(view::EditorNumber(6), 8);
}

TEST_F(FieldEditor, WritesBackWithLineBreaksIntoTheRecordItCameFrom) {
    MainWindow& form = OpenSmall();
    DoubleClick(1);
    Editor().textEditor->selectAll();
    TypeInEditor("Saint-\xC3\x89tienne");
    QTest::keyClick(Editor().textEditor, Qt::Key_Return);
    TypeInEditor("Loire");
    EXPECT_FALSE(form.State().Modified);  // nothing is in the record yet
    Editor().FinishOnDoubleClick();
    EXPECT_FALSE(Editor().isVisible());
    EXPECT_TRUE(form.State().Modified);
    // The Return key's line break reaches the field as CR LF, the form in which the records store
    // it.
    EXPECT_EQ(form.FieldRowAt(1).Editor->text(), Q("Saint-Étienne\r\nLoire"));
    ASSERT_TRUE(form.dataSource->Post());
    // Records hold one byte for this letter: É goes in as the two UTF-8 bytes C3 89 and comes back
    // as the single byte C9.
    EXPECT_EQ(Value(0, 1), "Saint-\xC9tienne\r\nLoire");
    EXPECT_TRUE(form.saveButton->isEnabled());

    // The user moves on while the window is open: the text still goes to its record.
    DoubleClick(21);
    TypeInEditor(" three");
    ASSERT_TRUE(form.dataSource->MoveToRow(2));
    // Hiding the window also writes the text back. It must reach row 0, where editing began,
    // without moving the current record away from row 2, which is RecNo 3.
    Editor().hide();
    EXPECT_EQ(form.records.RecNo(), 3);
    EXPECT_EQ(Value(0, 21), "one\r\ntwo three");
    EXPECT_EQ(Value(2, 21), "");
    EXPECT_EQ(form.FieldRowAt(21).Memo->StoredText(), "");

    // The record is gone meanwhile: the user is told, nothing else is written.
    DoubleClick(0);
    TypeInEditor("X");
    // The current record is still C, the one being edited, so deleting it leaves the open window
    // without a target. None of the remaining values contains an X, which makes the search below
    // conclusive.
    form.records.Delete();
    Editor().hide();
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Warning);
    for (int row = 0; row < form.records.RecordCount(); ++row)
        EXPECT_EQ(Value(row, 0).find('X'), std::string::npos);
}

TEST_F(FieldEditor, LengthLimitsAndReadOnly) {
    MainWindow& form = OpenSmall();
    DoubleClick(0);
    // setPlainText puts in 4100 characters at once, without key events, so this shows that the
    // limit also cuts text that was not typed.
    Editor().textEditor->setPlainText(QString(4100, u'a'));
    EXPECT_EQ(Editor().Text().size(), 4000u);
    Editor().hide();
    // The answer has to be queued before the click, because the dialog is answered while the click
    // is still being handled.
    dialogs_.QueueAnswer(DialogAnswer::Yes);  // close, forgetting the change
    form.closeDatabaseButton->click();
    EXPECT_FALSE(form.State().DatabaseOpen);

    form_.reset();
    // Another name keeps this database apart from Small, whose files stay in the scratch folder
    // until the test ends.
    OpenSmall('P', "Locked");
    DoubleClick(1);
    // A read-only database still lets the editor open for reading; what must not happen is that
    // typed text reaches the record.
    ASSERT_TRUE(Editor().isVisible());
    TypeInEditor("changed");
    Editor().hide();
    EXPECT_EQ(Value(0, 1), "Lyon");
    EXPECT_FALSE(Form().State().Modified);
}

TEST_F(FieldEditor, PickListsOfferTheSavedValuesInTheFieldsOrder) {
    MainWindow& form = OpenSmall();
    DropDown(1);
    // Lyon is offered once although two records have it, and B's empty Ville gives no entry. Case
    // is ignored in the order, with "paris" before "Paris" where nothing else differs.
    EXPECT_EQ(Items(1), (QStringList{"Lyon", "paris", "Paris"}));
    DropDown(2);
    // Sorted as numbers; as text, "10" would come before "9".
    EXPECT_EQ(Items(2), (QStringList{"9", "9.5", "10"}));

    // Open, the list covers the editor; closed it is its arrow again.
    QComboBox* list = form.FieldRowAt(1).PickList;
    const QRect closed = list->geometry();
    form.PickLists().DropDown(1);
    EXPECT_EQ(list->width(), 273);
    // The right edge stays put, so the opened list grows to the left, over the editor.
    EXPECT_EQ(list->geometry().right(), closed.right());
    form.PickLists().CloseUp(1);
    EXPECT_EQ(list->geometry(), closed);

    // A new value typed and not saved is not offered; saved, it is.
    TypeInto(form.FieldRowAt(1).Editor, "Brest");
    ASSERT_TRUE(form.dataSource->MoveToRow(1));
    DropDown(1);
    EXPECT_FALSE(Items(1).contains("LyonBrest"));
    form.saveButton->click();
    DropDown(1);
    EXPECT_TRUE(Items(1).contains("LyonBrest"));

    // A filter changes nothing of the list.
    form.records.SetOnFilterRecord([](const dataset::RecordAccess& r) { return r.Text(0) == "B"; });
    // The filter leaves just B, which has no Ville, so a list built from the visible records would
    // be empty. Lyon is still offered because D has it.
    form.records.SetFiltered(true);
    ASSERT_EQ(form.records.RecordCount(), 1);
    DropDown(1);
    EXPECT_EQ(Items(1), (QStringList{"Lyon", "LyonBrest", "paris", "Paris"}));

    // The second opening reads nothing from disk.
    const int reads = form.PickLists().Cache().FileReads();
    DropDown(1);
    EXPECT_EQ(form.PickLists().Cache().FileReads(), reads);
}

TEST_F(FieldEditor, ChoosingAValueWritesTheCurrentRecord) {
    MainWindow& form = OpenSmall();
    ASSERT_TRUE(form.dataSource->MoveToRow(1));  // B, no town
    DropDown(1);
    const int paris = IndexOf(1, "Paris");
    // indexOf returns -1 for an absent item, and that must not be passed on to Select.
    ASSERT_GE(paris, 0);
    // One selection has to reach the editor, the record, the grid and the modified state; the
    // checks below look at each of them without posting first.
    form.PickLists().Select(1, paris);
    EXPECT_EQ(form.FieldRowAt(1).Editor->text(), "Paris");
    EXPECT_EQ(Value(1, 1), "Paris");
    EXPECT_EQ(form.gridModel->data(form.gridModel->index(1, 1)).toString(), "Paris");
    EXPECT_TRUE(form.State().Modified);
    EXPECT_TRUE(form.saveButton->isEnabled());
    DropDown(2);
    form.PickLists().Select(2, IndexOf(2, "9.5"));
    EXPECT_EQ(Value(1, 2), "9.5");

    // Read-only: nothing changes.
    form_.reset();
    OpenSmall('P', "Locked");
    DropDown(1);
    Form().PickLists().Select(1, IndexOf(1, "Paris"));
    EXPECT_EQ(Value(0, 1), "Lyon");
    EXPECT_FALSE(Form().State().Modified);
}

// A ciphered database is never written in the clear: its lists come from the
// records in memory.
TEST_F(FieldEditor, PickListsOfACipheredDatabaseComeFromItsRecords) {
    const std::string xml = MakeDatabase("Secret", {{0, "Nom"}, {1, "Ville"}},
                                         {Row({{1, "A"}, {2, "Lyon"}}), Row({{1, "B"}, {2, "Brest"}})});
    // Replaces the four characters of ".xml" with the other ending.
    const std::string cip = xml.substr(0, xml.size() - 4) + ".cip";
    ASSERT_EQ(storage::EncipherFile(xml, cip, "ab12", storage::kMinKdfLimits), storage::CipherStatus::kOk);
    // With the clear file gone the list cannot be read from it, and the last check can show that
    // opening the list did not write it again.
    std::filesystem::remove(xml);
    MainWindow& form = Start();
    // The key must be in its box before Open, which clicks the open button at once.
    form.keyBox->setText("ab12");
    Open(cip);
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    DropDown(1);
    EXPECT_EQ(Items(1), (QStringList{"Brest", "Lyon"}));
    EXPECT_FALSE(std::filesystem::exists(xml));
}

TEST_F(FieldEditor, AltDownInAnEditorOpensItsPickList) {
    MainWindow& form = OpenSmall();
    auto* list = static_cast<PickListBox*>(form.FieldRowAt(1).PickList);
    bool opened = false;
    QObject::connect(list, &PickListBox::dropDown, [&] { opened = true; });
    form.FieldRowAt(1).Editor->setFocus();
    QTest::keyClick(form.FieldRowAt(1).Editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(opened);
    EXPECT_EQ(list->count(), 3);
    list->hidePopup();
    // Field 0's list has not been opened, so its width is the closed width to which this one must
    // return after the popup hides.
    EXPECT_EQ(list->width(), form.FieldRowAt(0).PickList->width());
}

}  // namespace
