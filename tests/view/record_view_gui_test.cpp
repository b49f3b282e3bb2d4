// The main record view over a database opened through the window: layout from
// the parameter file, typing, the navigator hooks, the extended grid and the
// stored column widths.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <memory>

#include "base/texts.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/radio_group.h"
#include "support/main_window_fixture.h"
#include "view/record_view_controller.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// The literals passed here are UTF-8, so accented titles and the euro sign have to be decoded
// before they can equal the text a widget returns.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class RecordView : public MainWindowTest {};

// Backgrounds expected in the demo's grid: cyan for column 1, orange for column 21, where the memo
// field sits.
const QColor kCyan(0xC3, 0xF4, 0xFD);
const QColor kOrange(0xE6, 0x91, 0x52);

// Whether the controls of a field row and its grid column are shown.
bool RowShown(MainWindow& form, int field) {
    // Use it for fields 0 to 21. Field 22 keeps its grid column while its editor stays hidden, so
    // the column check below would fail for it; tests look at that field separately.
    const FieldRow& row = form.FieldRowAt(field);
    // The editor's visibility is the reference for the rest of the row. A control that disagrees
    // is reported with its field number but does not stop the test, so a loop over the fields
    // shows each mismatch in one run.
    const bool editor = row.EditorWidget()->isVisible();
    EXPECT_EQ(row.SortButton->isVisible(), editor) << field;
    EXPECT_EQ(row.FilterBox->isVisible(), editor) << field;
    // A row may have no pick list, so the pointer is tested before it is used.
    if (row.PickList) {
        EXPECT_EQ(row.PickList->isVisible(), editor) << field;
    }
    EXPECT_EQ(form.grid->ColumnVisible(field), editor) << field;
    return editor;
}

}  // namespace

// Field and column indexes start at 0 while the stored names start at F01: index 8 is F09 and
// index 22 is F23.
TEST_F(RecordView, DemoDatabaseIsLaidOutFromItsParameterFile) {
    MainWindow& form = Start();
    Open(CopyDemo());
    // Nothing below means anything without an open database, so the test stops here and prints the
    // first message shown, or nothing if there was none.
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);

    // The records are already sorted on F01 first, which is why the sort button of field 0 is off
    // and that of field 1 is on.
    EXPECT_EQ(form.records.IndexFieldNames(), "F01;F02");
    EXPECT_FALSE(form.FieldRowAt(0).SortButton->isEnabled());
    EXPECT_TRUE(form.FieldRowAt(1).SortButton->isEnabled());
    EXPECT_EQ(form.FieldRowAt(1).Label->text(), Q("Prénom"));
    EXPECT_EQ(form.FieldRowAt(9).Label->text(), Q("Cotisation €"));
    EXPECT_EQ(form.gridModel->headerData(8, Qt::Horizontal).toString(), Q("Âge"));
    // F23's title is the stored label, trailing blanks and all.
    EXPECT_EQ(form.gridModel->headerData(22, Qt::Horizontal).toString(), "PHOTO          ");

    // The demo shows eleven editor rows: fields 0 to 9 and the memo at 21. Fields 10 to 20 must be
    // hidden in the panel and in the grid alike.
    for (int i = 0; i < 22; ++i) EXPECT_EQ(RowShown(form, i), i < 10 || i == 21) << i;
    EXPECT_TRUE(form.grid->ColumnVisible(22));
    EXPECT_FALSE(form.FieldRowAt(22).Editor->isVisible());
    EXPECT_EQ(form.grid->columnWidth(0), 110);
    EXPECT_EQ(form.grid->columnWidth(21), 260);
    EXPECT_EQ(form.grid->columnWidth(22), 200);

    // The hint records the type; number fields read right-aligned.
    EXPECT_EQ(form.FieldRowAt(8).Editor->toolTip(), Q("Valeur numérique"));
    EXPECT_EQ(form.FieldRowAt(2).Editor->toolTip(), Q("Texte  (Double-cliquez pour éditer)"));
    EXPECT_EQ(form.FieldRowAt(21).Memo->toolTip(), Q("Texte  (Double-cliquez pour éditer)"));
    // Alignment is a set of flags that can also hold a vertical part, so the horizontal flag is
    // tested as a bit and not by equality.
    EXPECT_TRUE(form.FieldRowAt(8).Editor->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form.FieldRowAt(2).Editor->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(form.gridModel->data(form.gridModel->index(0, 9), Qt::TextAlignmentRole).toInt() &
                Qt::AlignRight);

    const DbGridModel& model = *form.gridModel;
    EXPECT_EQ(model.ColumnBackground(1), kCyan);
    EXPECT_EQ(model.ColumnBackground(2), QColor(Qt::white));
    EXPECT_EQ(model.ColumnBackground(21), kOrange);
    EXPECT_EQ(model.ColumnBackground(22), QColor(Qt::black));
    EXPECT_EQ(model.ColumnForeground(22), QColor(Qt::yellow));

    EXPECT_EQ(form.recordCountBox->text(), "36");
    // The box is compared with the dataset's own position, so the check does not depend on which
    // record the open lands on. After Last it must equal the record count, 36.
    EXPECT_EQ(form.currentRecordBox->text().toInt(), form.records.RecNo());
    form.navigator->Button(NavigateButton::Last)->click();
    EXPECT_EQ(form.currentRecordBox->text(), "36");
    EXPECT_EQ(form.grid->width(), 361);
    EXPECT_TRUE(form.columnWidthsButton->isEnabled());
    EXPECT_TRUE(form.retypeButton->isEnabled());
    EXPECT_FALSE(form.saveButton->isEnabled());
    // The navigator's width follows its visible buttons at 29 pixels each: 7 x 29 = 203 here, and
    // 4 x 29 = 116 for a read-only database.
    EXPECT_EQ(form.navigator->VisibleButtonCount(), 7);
    EXPECT_EQ(form.navigator->width(), 203);
    EXPECT_FALSE(form.readOnlyLabel->isVisible());
}

TEST_F(RecordView, OnlyTheTwoMandatoryFieldsAndAWholeFifteenCharacterLabel) {
    MainWindow& form = Start();
    form.englishButton->click();  // English: the type hints follow the language at open
    // The true in the second field makes it a number, which its tooltip confirms. The second
    // record leaves that number blank, and the database must still open with both records.
    const std::string path =
        MakeDatabase("Two", {{0, "ABCDEFGHIJKLMNO"}, {1, "Amount", true}}, {{"x", "2,5"}, {"y", ""}});
    Open(path);
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    EXPECT_EQ(form.FieldRowAt(0).Label->text(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(form.FieldRowAt(1).Editor->toolTip(), "Numerical value");
    EXPECT_EQ(form.FieldRowAt(0).Editor->toolTip(), "Text  (Double-click to edit)");
    for (int i = 0; i < 22; ++i) EXPECT_EQ(RowShown(form, i), i < 2) << i;
    EXPECT_TRUE(form.grid->ColumnVisible(22));
    EXPECT_EQ(form.recordCountBox->text(), "2");
}

// Tab goes from editor to editor in field order, past the sort buttons and
// pick lists, into the memo and out of it; Alt+Down opens a field's pick list.
TEST_F(RecordView, TabTypesARecordFieldByField) {
    MainWindow& form = Start();
    // Fields 4 to 20 are left out, so Tab has to jump from field 3 straight to the memo at 21.
    // With no records to begin with, the count after posting must be exactly 1.
    Open(MakeDatabase("T", {{0, "Nom"}, {1, "Ville"}, {2, "Age", true}, {3, "Tel"}, {21, "Notes"}}, {}));
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // Insert starts the record and puts the focus in field 0. The typing below relies on that,
    // since it never sets the focus itself.
    form.navigator->Button(NavigateButton::Insert)->click();
    ASSERT_EQ(form.focusWidget(), form.FieldRowAt(0).Editor);

    // Each character travels as the event's text under an unknown key, so letters and digits need
    // no key codes. The target is whatever holds the focus at that moment, so a wrong tab order
    // would send text to the wrong field.
    auto type = [&](const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, form.focusWidget(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    };
    const QString values[] = {QStringLiteral("Martin"), QStringLiteral("Paris"), QStringLiteral("34"),
                              QStringLiteral("0102030405")};
    for (int i = 0; i < 4; ++i) {
        // Checked at the start of each pass, this shows where the previous Tab landed. The Tab
        // that leaves field 3 is checked by the memo assertion after the loop.
        ASSERT_EQ(form.focusWidget(), form.FieldRowAt(i).Editor) << i;
        type(values[i]);
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(form.focusWidget(), form.FieldRowAt(21).Memo);
    type(QStringLiteral("ok"));
    // A plain text edit normally takes Tab as a character. Here it must move the focus on, and the
    // memo's text must still be "ok" with no tab added.
    QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    EXPECT_NE(form.focusWidget(), form.FieldRowAt(21).Memo);
    EXPECT_EQ(form.FieldRowAt(21).Memo->toPlainText(), "ok");

    QWidget* ville = form.FieldRowAt(1).Editor;
    // The same path backwards: Shift+Tab from field 2 must reach field 1 and skip the sort buttons
    // and pick lists between them.
    form.FieldRowAt(2).Editor->setFocus();
    QTest::keyClick(form.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(form.focusWidget(), ville);

    // Until Post the values belong to a pending insert; the record count and field texts are read
    // only after it.
    form.navigator->Button(NavigateButton::Post)->click();
    ASSERT_EQ(form.records.RecordCount(), 1);
    const char* expected[] = {"Martin", "Paris", "34", "0102030405"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.records.FieldText(i), expected[i]) << i;
    EXPECT_EQ(form.records.FieldText(21), "ok");
    EXPECT_TRUE(form.State().Modified);
}

TEST_F(RecordView, ReadOnlyDatabase) {
    MainWindow& form = Start();
    const std::string path = CopyDemo();
    // The mark is written into the file before the open, because the open is what reads it into
    // the form's state.
    SetMark(path, storage::Mark::ReadOnly, 'P');
    Open(path);
    ASSERT_TRUE(form.State().DatabaseOpen);
    EXPECT_EQ(form.State().ReadOnlyMark, 'P');
    for (int i = 0; i < 23; ++i) {
        const FieldRow& row = form.FieldRowAt(i);
        // A row edits through a line editor or, where that pointer is null, through a memo. Both
        // kinds must refuse typing.
        EXPECT_TRUE(row.Editor ? row.Editor->isReadOnly() : row.Memo->isReadOnly()) << i;
    }
    EXPECT_EQ(form.navigator->VisibleButtonCount(), 4);
    EXPECT_EQ(form.navigator->width(), 116);
    EXPECT_TRUE(form.readOnlyLabel->isVisible());
    EXPECT_FALSE(form.retypeButton->isEnabled());

    // Neither a character nor the Down key may start an edit: the dataset has to stay in browse
    // state, with nothing to save.
    TypeInto(form.FieldRowAt(0).Editor, "zz");
    QTest::keyClick(form.FieldRowAt(0).Editor, Qt::Key_Down);
    EXPECT_FALSE(form.State().Modified);
    EXPECT_EQ(form.records.State(), dataset::DatasetState::Browse);
    EXPECT_FALSE(form.saveButton->isEnabled());

    // Widths are stored whatever the protection.
    form.grid->SetColumnWidth(3, 77);
    form.columnWidthsButton->click();
    // Starting from 0 keeps the later comparison with 77 honest: the value can only come from the
    // parameter file.
    std::int32_t width = 0;
    ASSERT_EQ(storage::ReadWidth(form.State().ParameterFilePath, 3, width), storage::FileStatus::Ok);
    EXPECT_EQ(width, 77);
}

// Clicking into a field and leaving it by a key changes no value: the save
// button stays off and closing asks nothing. The first character typed marks.
TEST_F(RecordView, OnlyAChangedValueMarksTheDatabaseModified) {
    MainWindow& form = Start();
    // Nothing open: a key changes nothing.
    QTest::keyClick(form.FieldRowAt(0).Editor, Qt::Key_A);
    EXPECT_FALSE(form.State().Modified);

    Open(CopyDemo());
    // The retype button works opposite to the save button: on while nothing is modified, off after
    // the first change. This checks its starting state.
    ASSERT_TRUE(form.retypeButton->isEnabled());
    struct Case {
        QWidget* editor;
        Qt::Key key;
    };
    QWidget* memo = form.FieldRowAt(21).Memo;
    const Case moves[] = {{form.FieldRowAt(0).Editor, Qt::Key_Tab},
                          {form.FieldRowAt(2).Editor, Qt::Key_Down},
                          {form.FieldRowAt(1).Editor, Qt::Key_Left},
                          {form.FieldRowAt(3).Editor, Qt::Key_Up},
                          {memo, Qt::Key_Down},
                          {memo, Qt::Key_Tab}};
    for (const Case& c : moves) {
        // In a scrolling text widget the viewport receives the mouse, so the memo is clicked
        // there, while the key below goes to the memo itself.
        QTest::mouseClick(c.editor == memo ? form.FieldRowAt(21).Memo->viewport() : c.editor, Qt::LeftButton);
        QTest::keyClick(c.editor, c.key);
        EXPECT_FALSE(form.State().Modified) << c.editor->objectName().toStdString() << " " << c.key;
    }
    EXPECT_FALSE(form.saveButton->isEnabled());
    EXPECT_TRUE(form.retypeButton->isEnabled());

    // The counterpart of the loop above: one typed character turns Modified and the save button on
    // and the retype button off.
    TypeInto(form.FieldRowAt(2).Editor, "x");
    EXPECT_TRUE(form.State().Modified);
    EXPECT_TRUE(form.saveButton->isEnabled());
    EXPECT_FALSE(form.retypeButton->isEnabled());
    // Saving clears Modified. The close at the end must start from that state, or it would ask its
    // question for the "x" typed above.
    form.saveButton->click();
    ASSERT_FALSE(form.State().Modified);

    // Emptied so that the check for no messages covers only the close below.
    dialogs_.ClearTranscript();
    form.FieldRowAt(4).Editor->setFocus();
    QTest::keyClick(form.FieldRowAt(4).Editor, Qt::Key_Tab);
    form.closeDatabaseButton->click();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(form.State().DatabaseOpen);
}

// Edits without a key (paste from the context menu, here) mark the database
// modified too, so that closing asks; moving from record to record does not.
TEST_F(RecordView, EveryUserEditMarksModifiedAndMovingDoesNot) {
    MainWindow& form = Start();
    Open(CopyDemo());
    for (int i = 0; i < 10; ++i) form.navigator->Button(NavigateButton::Next)->click();
    // Makes sure the ten clicks really moved. Otherwise an unmodified database would prove nothing
    // about moving.
    EXPECT_NE(form.records.RecNo(), 1);
    EXPECT_FALSE(form.State().Modified);
    EXPECT_FALSE(form.saveButton->isEnabled());

    // The context menu's Paste action runs the editor's paste slot.
    struct Case {
        const char* what;
        QWidget* editor;
        std::function<void()> paste;
    };
    DbEdit* edit = form.FieldRowAt(2).Editor;
    DbMemo* memo = form.FieldRowAt(21).Memo;
    const Case cases[] = {{"editor", edit, [&] { edit->paste(); }}, {"memo", memo, [&] { memo->paste(); }}};
    // Each pass ends with a save, so the memo's pass starts unmodified and its paste alone must
    // set the mark again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->setText(QStringLiteral("collé"));
        c.editor->setFocus();
        c.paste();
        EXPECT_TRUE(form.State().Modified);
        EXPECT_TRUE(form.saveButton->isEnabled());

        dialogs_.ClearTranscript();
        // The answer has to be queued before the click, because the question is asked during it.
        // Cancel leaves the database open, so the save that follows still has something to write.
        dialogs_.QueueAnswer(DialogAnswer::Cancel);
        form.closeDatabaseButton->click();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text(TextId::ForgetChanges, 'F')});
        EXPECT_TRUE(form.State().DatabaseOpen);
        form.saveButton->click();
        ASSERT_FALSE(form.State().Modified);
    }
}

TEST_F(RecordView, NavigatorInsertFocusesTheFirstFieldAndDeleteMarksModified) {
    MainWindow& form = Start();
    Open(CopyDemo());
    // The focus is first put on another field, so finding it on field 0 afterwards shows that
    // Insert moved it.
    form.FieldRowAt(5).Editor->setFocus();
    form.navigator->Button(NavigateButton::Insert)->click();
    EXPECT_EQ(form.focusWidget(), form.FieldRowAt(0).Editor);
    EXPECT_EQ(form.records.State(), dataset::DatasetState::Insert);
    EXPECT_FALSE(form.State().Modified);
    // Drops the pending empty record. Delete then removes one of the 36 stored records and leaves
    // 35.
    form.navigator->Button(NavigateButton::Cancel)->click();

    // Delete asks for confirmation, so its answer must be waiting before the click.
    dialogs_.QueueAnswer(DialogAnswer::Ok);
    form.navigator->Button(NavigateButton::Delete)->click();
    EXPECT_EQ(form.records.RecordCount(), 35);
    EXPECT_TRUE(form.State().Modified);
    EXPECT_TRUE(form.saveButton->isEnabled());
    // The counter is refreshed by open, save and the filters only.
    EXPECT_EQ(form.recordCountBox->text(), "36");
}

TEST_F(RecordView, NumberFieldRefusesTextAndHoldsTheRecord) {
    MainWindow& form = Start();
    const std::string path = CopyDemo();
    Open(path);
    // The file's bytes are kept from before the typing, to show later that the refused save wrote
    // nothing.
    const std::string before = ReadBytes(path);
    const int recNo = form.records.RecNo();
    DbEdit* age = form.FieldRowAt(8).Editor;  // F09, a number
    // The typed text must replace the old number; without the selection it would be added to it
    // and the editor would not read "abc".
    age->selectAll();
    TypeInto(age, "abc");
    // Leaving the record forces the typed value to be checked. The refusal must keep both the
    // position and the text, so the user can correct it.
    form.navigator->Button(NavigateButton::Next)->click();
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back().Text, "\"abc\" n'est pas une valeur num\xE9rique valide.");
    EXPECT_EQ(form.records.RecNo(), recNo);
    EXPECT_EQ(age->text(), "abc");

    // Saving would drop what was typed: it is refused the same way.
    const std::size_t shown = dialogs_.Messages().size();
    // Exactly one further message is expected, and Modified stays on because the typed text is
    // still waiting to be corrected.
    form.saveButton->click();
    EXPECT_EQ(dialogs_.Messages().size(), shown + 1);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(form.State().Modified);
}

TEST_F(RecordView, GridExtendsOverThePanelFollowsResizesAndNarrowsBack) {
    MainWindow& form = Start();
    Open(CopyDemo());
    // A widened grid takes the window's width less 30, so 1300 gives the 1270 checked below.
    form.resize(1300, 700);

    form.RecordView().GridDoubleClicked();
    EXPECT_TRUE(form.State().GridExtended);
    EXPECT_EQ(form.grid->width(), 1270);
    // A sample of the rows: the first two, one from the middle and the memo. Their labels stay
    // visible, as the check on field 0 shows.
    for (int i : {0, 1, 5, 21}) {
        EXPECT_FALSE(form.FieldRowAt(i).EditorWidget()->isVisible()) << i;
        EXPECT_FALSE(form.FieldRowAt(i).FilterBox->isVisible()) << i;
    }
    EXPECT_FALSE(form.filterPanel->isVisible());
    EXPECT_TRUE(form.FieldRowAt(0).Label->isVisible());
    form.resize(1400, 760);
    // The width is read back from the window, not assumed to be the 1400 asked for. The next line
    // shows that the resize did change it.
    EXPECT_EQ(form.grid->width(), form.width() - 30);
    EXPECT_NE(form.width(), 1300);

    // A filter applied while extended: narrowing offers to remove it.
    form.State().FilterActive = true;
    // Switched off by hand, so that finding it on after narrowing shows the layout enables it
    // again.
    form.FieldRowAt(4).SortButton->setEnabled(false);
    form.RecordView().GridDoubleClicked();
    EXPECT_FALSE(form.State().GridExtended);
    EXPECT_EQ(form.grid->width(), 361);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(RowShown(form, i), i < 10 || i == 21) << i;
    EXPECT_TRUE(form.FieldRowAt(4).SortButton->isEnabled());
    // With a filter active the remove button takes the place of the apply button. Without one it
    // is the other way round, as the test of opening while widened shows.
    EXPECT_TRUE(form.removeFilterButton->isVisible());
    EXPECT_FALSE(form.applyFilterButton->isVisible());
    EXPECT_TRUE(form.picturesOnlyButton->isVisible());
    EXPECT_TRUE(form.filterPanel->isVisible());
    // Only the widened grid follows the window: once narrowed it keeps its 361 pixels through a
    // resize.
    form.resize(1250, 700);
    EXPECT_EQ(form.grid->width(), 361);

    // In argument mode the filter boxes stay hidden.
    form.RecordView().GridDoubleClicked();
    // The mode is changed while the grid is widened, so it is the narrowing that must take it into
    // account: the editor comes back and its filter box does not.
    form.filterModeGroup->SetItemIndex(1);
    form.RecordView().GridDoubleClicked();
    EXPECT_TRUE(form.FieldRowAt(0).EditorWidget()->isVisible());
    EXPECT_FALSE(form.FieldRowAt(0).FilterBox->isVisible());
}

// Opening a database while the grid is widened lays out the narrow view with
// its filter panel and the apply and pictures buttons.
TEST_F(RecordView, OpenWhileWidenedShowsTheFilterPanel) {
    MainWindow& form = Start();
    const std::string path = CopyDemo();
    Open(path);
    form.RecordView().GridDoubleClicked();
    ASSERT_FALSE(form.filterPanel->isVisible());
    // The same file is opened again with no close in between, so the open itself must undo the
    // widened layout.
    Open(path);
    EXPECT_FALSE(form.State().GridExtended);
    EXPECT_EQ(form.grid->width(), 361);
    EXPECT_TRUE(form.filterPanel->isVisible());
    EXPECT_TRUE(form.applyFilterButton->isVisible());
    EXPECT_FALSE(form.removeFilterButton->isVisible());
    EXPECT_TRUE(form.picturesOnlyButton->isVisible());
    EXPECT_FALSE(form.allRecordsButton->isVisible());
    for (int i : {0, 1, 5, 21}) EXPECT_TRUE(form.FieldRowAt(i).FilterBox->isVisible()) << i;
}

// At the design size everything shows; smaller, the content scrolls and every
// control can be brought into view, whatever the open, the widened grid or a
// language switch did to the layout.
TEST_F(RecordView, SmallWindowScrollsItsContent) {
    MainWindow& form = Start();
    Open(CopyDemo());
    auto* scroll = form.findChild<QScrollArea*>(QStringLiteral("ContentScroll"));
    ASSERT_NE(scroll, nullptr);
    // Layout changes reach the scroll bars through posted events, so these are handled before the
    // ranges are read. A maximum of 0 means there is nothing to scroll.
    QApplication::processEvents();
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);

    // Each corner of each shown control of the toolbar and of the canvas (the
    // grid is taller than the viewport: its corners are reached one at a time).
    auto expectEveryControlReachable = [&] {
        QApplication::processEvents();
        QWidget* content = scroll->widget();
        std::vector<QWidget*> controls;
        // Both areas are found as parents of known controls. Only their direct children are taken,
        // so the inner parts of a compound control are not checked on their own.
        for (QWidget* area : {form.openButton->parentWidget(), form.grid->parentWidget()})
            for (QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible()) controls.push_back(w);
        // Guards against passing with next to nothing to check. A failed ASSERT leaves only this
        // lambda, and the test goes on with its next step.
        ASSERT_GT(controls.size(), 50u);
        for (QWidget* w : controls) {
            // Positions within the content do not change as it scrolls, so they are computed once.
            // Only the mapping to the viewport is redone after each scroll.
            const QRect inContent(w->mapTo(content, QPoint(0, 0)), w->size());
            // The bottom right corner is the control's last pixel, not the one after it: 20 pixels
            // starting at x = 10 end at 29. It must therefore lie inside the viewport.
            for (const QPoint corner : {inContent.topLeft(), inContent.bottomRight()}) {
                scroll->ensureVisible(corner.x(), corner.y(), 1, 1);
                QApplication::processEvents();
                EXPECT_TRUE(scroll->viewport()->rect().contains(content->mapTo(scroll->viewport(), corner)))
                    << w->objectName().toStdString() << " at " << corner.x() << "," << corner.y();
            }
        }
    };
    form.resize(800, 450);
    QApplication::processEvents();
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Laid out wider by the open than at construction.
    ASSERT_TRUE(form.FieldRowAt(21).Memo->isVisible());
    // The lambda skips hidden controls, so these two must be visible or their reach would go
    // untested without notice.
    ASSERT_TRUE(form.keyBox->isVisible());
    {
        SCOPED_TRACE("opened");
        expectEveryControlReachable();
    }
    {
        SCOPED_TRACE("grid widened");
        form.RecordView().GridDoubleClicked();
        expectEveryControlReachable();
        // The second call narrows the grid again, so the English pass checks the ordinary layout.
        form.RecordView().GridDoubleClicked();
    }
    {
        SCOPED_TRACE("in English");
        form.englishButton->click();
        expectEveryControlReachable();
    }
}

TEST_F(RecordView, ColumnWidthsAreStoredInThePlaceOfEachColumn) {
    MainWindow& form = Start();
    const std::string path = CopyDemo();
    Open(path);
    const std::string before = ReadBytes(form.State().ParameterFilePath);
    // Two columns are changed in two ways, through the header as a drag would do and through the
    // grid's own method. Both must end up in the file.
    form.grid->horizontalHeader()->resizeSection(0, 131);
    form.grid->SetColumnWidth(22, 55);
    form.columnWidthsButton->click();
    const std::string after = ReadBytes(form.State().ParameterFilePath);
    // Widths are overwritten where they stand, so the file may neither grow nor shrink.
    ASSERT_EQ(after.size(), before.size());
    for (int k = 0; k < 23; ++k) {
        std::int32_t width = 0;
        ASSERT_EQ(storage::ReadWidth(form.State().ParameterFilePath, k, width), storage::FileStatus::Ok);
        // All 23 columns are compared, so a width written to a neighbour's place would show up as
        // well.
        EXPECT_EQ(width, form.grid->ColumnWidth(k)) << k;
    }
    std::int32_t first = 0, picture = 0;
    ASSERT_EQ(storage::ReadWidth(form.State().ParameterFilePath, 0, first), storage::FileStatus::Ok);
    ASSERT_EQ(storage::ReadWidth(form.State().ParameterFilePath, 22, picture), storage::FileStatus::Ok);
    EXPECT_EQ(first, 131);
    EXPECT_EQ(picture, 55);
    // Only the width bytes changed, and the records are not marked modified.
    auto withoutWidths = [](std::string bytes) {
        // Each column's width takes 4 bytes in an 80-byte step starting at offset 57: column 0 at
        // 57, column 1 at 137, column 22 at 1817. Zeroing them in both copies keeps the length and
        // leaves only the other bytes to compare.
        for (int k = 0; k < 23; ++k) bytes.replace(57 + 80 * k, 4, 4, '\0');
        return bytes;
    };
    EXPECT_EQ(withoutWidths(after), withoutWidths(before));
    EXPECT_FALSE(form.State().Modified);
    EXPECT_TRUE(dialogs_.Messages().empty());

    // With the file gone, storing must report the failed open and must not create a new file. The
    // last check of this part confirms that.
    std::filesystem::remove(form.State().ParameterFilePath);
    form.columnWidthsButton->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open file :\n\n " +
                                                       form.State().ParameterFilePath + "\n\nError 31"});
    EXPECT_FALSE(Exists(form.State().ParameterFilePath));

    // A file that opens but takes no byte, as on a full disk: the failed write is told.
    dialogs_.ClearTranscript();
    // The link needs a free name, which the removal above provides. Opening the device succeeds
    // and writing to it fails, so the message is the write error, 30, and not the open error, 31.
    std::filesystem::create_symlink("/dev/full", form.State().ParameterFilePath);
    form.columnWidthsButton->click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Write error on file :\n\n " +
                                                       form.State().ParameterFilePath + "\n\nError 30"});
}
