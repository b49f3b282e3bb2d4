// The data-aware controls over a real dataset: editors, grid and navigator
// sharing one data source, with dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/dataset.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/navigator_link.h"
#include "platform/ui/qt_text.h"
#include "support/scripted_dialog_service.h"
#include "support/small_database.h"
#include "support/test_files.h"

using namespace morvane;
using dataset::DatasetState;
using dataset::FieldDef;
using dataset::FieldKind;

namespace {

constexpr int kNumberField = 2;  // F03

// The tests rely on this layout: 23 fields, F01 to F23, with F03 the numeric one. Field numbers
// start at 0, so F22 is field 21.
std::vector<FieldDef> Fields() {
    return test::TemplateFields({kNumberField});
}

struct Row {
    std::string f01, f02, f03;
};

// Creates the structure anew, then appends and posts one record per row; fields beyond the first
// three are left unset. The final First() puts the dataset on record 1, where the tests expect to
// start.
void Fill(dataset::Dataset& ds, const std::vector<Row>& rows) {
    ds.CreateDataset(Fields());
    for (const Row& r : rows) {
        ds.Append();
        ds.SetFieldText(0, r.f01);
        ds.SetFieldText(1, r.f02);
        ds.SetFieldText(kNumberField, r.f03);
        ds.Post();
    }
    ds.First();
}

// Rows count from 0 in the dataset's present order, while RecNo counts from 1. For the record
// being edited, this gives the text in the edit buffer, not the last posted one.
std::string Text(const dataset::Dataset& ds, int row, int field) {
    return std::string(ds.DisplayText(row, field));
}

// One form as the main window has it: a grid, editors, a memo and the navigator.
struct Form {
    // Members are initialised from top to bottom and lean on earlier ones: the source takes the
    // dataset and the dialogs, the controls take the source and the window, the link takes the
    // navigator and the source. Keep each below what it uses.
    dataset::Dataset ds;
    ScriptedDialogService dialogs;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DataSource source{ds, dialogs};
    // The window is the Qt parent and deletes the controls; these raw pointers do not own them.
    DbGrid* grid = new DbGrid(source, window.get());
    DbEdit* f01 = new DbEdit(source, "F01", window.get());
    DbEdit* f03 = new DbEdit(source, "F03", window.get());
    DbMemo* f22 = new DbMemo(source, "F22", window.get());
    DBNavigator* navigator = new DBNavigator(window.get());
    NavigatorLink link{*navigator, source};

    // The rows are filled in after the controls are built, so the controls have to pick up the
    // opened dataset through the data source and not at construction.
    explicit Form(const std::vector<Row>& rows = {
                      {"alpha", "a2", "1"}, {"beta", "b2", "2"}, {"gamma", "c2", "3"}}) {
        Fill(ds, rows);
        window->resize(600, 400);
        grid->setGeometry(0, 0, 360, 300);
        f01->setGeometry(370, 0, 200, 20);
        f03->setGeometry(370, 30, 200, 20);
        f22->setGeometry(370, 60, 200, 80);
        navigator->move(0, 310);
        window->show();
    }

    // Qt ignores click() on a disabled button, so a press acts only if the link has the button
    // enabled at that moment.
    void Press(NavigateButton b) { navigator->Button(b)->click(); }
    // Types at the cursor, or after the value with Append.
    void Type(QWidget* editor, const QString& text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    void Append(QLineEdit* editor, const QString& text) {
        // Passing false also clears any selection, which the first typed key would otherwise
        // replace.
        editor->end(false);
        Type(editor, text);
    }
    void Append(QPlainTextEdit* editor, const QString& text) {
        editor->moveCursor(QTextCursor::End);
        Type(editor, text);
    }
    // Messages pile up over the life of the form, so the counts checked in the tests are running
    // totals.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.Text);
        return texts;
    }
};

}  // namespace

TEST(DbEdit, TypingEditsTheRecordAndMovingPostsIt) {
    Form form;
    EXPECT_EQ(form.f01->text(), "alpha");
    form.Append(form.f01, "X");
    EXPECT_EQ(form.ds.State(), DatasetState::Edit);
    EXPECT_EQ(Text(form.ds, 0, 0), "alphaX");
    // The grid shows the edit buffer while typing.
    EXPECT_EQ(form.grid->Model().data(form.grid->Model().index(0, 0)).toString(), "alphaX");

    // Next posts the pending edit before it moves. The text is valid, so no dialog appears and the
    // editor reloads with the second record.
    form.Press(NavigateButton::Next);
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(form.ds.RecNo(), 2);
    EXPECT_EQ(Text(form.ds, 0, 0), "alphaX");
    EXPECT_EQ(form.f01->text(), "beta");
    EXPECT_TRUE(form.dialogs.Messages().empty());
}

TEST(DbEdit, EscapeCancelsTheRecord) {
    Form form;
    form.Append(form.f01, "zz");
    form.Type(form.f03, "7");
    ASSERT_EQ(form.ds.State(), DatasetState::Edit);
    // Escape is pressed in F03 only, yet F01 goes back too: it cancels the whole record and not
    // just the text of one editor.
    QTest::keyClick(form.f03, Qt::Key_Escape);
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(form.f01->text(), "alpha");
    EXPECT_EQ(form.f03->text(), "1");
    EXPECT_EQ(Text(form.ds, 0, 0), "alpha");
}

TEST(DbEdit, NumberFieldRefusesTextThatIsNotANumberAndHoldsTheRecord) {
    Form form;
    // Selecting first makes the typed text replace the old "1" instead of joining it.
    form.f03->selectAll();
    form.Type(form.f03, "12a");
    EXPECT_EQ(form.ds.State(), DatasetState::Edit);
    EXPECT_EQ(form.f03->text(), "12a");

    // Moving by the navigator and by the grid is refused, with the message each time.
    form.Press(NavigateButton::Next);
    form.grid->selectRow(2);
    form.Press(NavigateButton::Post);
    EXPECT_EQ(form.ds.RecNo(), 1);
    // The grid had been asked for row 2; its current row has to come back to 0 to agree with
    // record 1, where the dataset stayed.
    EXPECT_EQ(form.grid->currentIndex().row(), 0);
    EXPECT_EQ(form.ds.State(), DatasetState::Edit);
    EXPECT_EQ(form.f03->text(), "12a");
    const std::string french = "\"12a\" n'est pas une valeur num\xE9rique valide.";
    // Three refused attempts, by Next, by the grid and by Post, give three equal messages. They
    // are in French because no language has been set yet.
    EXPECT_EQ(form.MessageTexts(), std::vector<std::string>(3, french));
    EXPECT_EQ(form.dialogs.Messages()[0].Kind, MessageKind::Error);

    // The language is supplied as a function, and the change shows in the next message; those
    // already recorded stay as they were.
    form.source.SetLanguage([] { return 'E'; });
    // Return inside the editor checks the text as well, which adds the fourth message.
    QTest::keyClick(form.f03, Qt::Key_Return);
    EXPECT_EQ(form.MessageTexts().back(), "\"12a\" is not a valid numerical value.");

    // Corrected with a decimal comma, the record posts on the move.
    form.f03->selectAll();
    form.Type(form.f03, "3,5");
    form.Press(NavigateButton::Next);
    // Still the four earlier messages, so the corrected text raised none. The comma is accepted on
    // input and stored as a point.
    EXPECT_EQ(form.dialogs.Messages().size(), 4u);
    EXPECT_EQ(form.ds.RecNo(), 2);
    EXPECT_EQ(Text(form.ds, 0, kNumberField), "3.5");
}

TEST(DbEdit, RefusedTextSurvivesTypingInOtherEditorsAndGoesWithEscape) {
    Form form;
    form.f03->selectAll();
    form.Type(form.f03, "x");
    // Typing in F01 changes the record while F03 still holds its refused text. If F03 reloaded
    // from the buffer on such a change, the "x" would be lost without the user having corrected
    // it.
    form.Append(form.f01, "!");
    EXPECT_EQ(form.f03->text(), "x");
    EXPECT_EQ(Text(form.ds, 0, 0), "alpha!");
    // The buffer still holds the old number, which is never posted under the refusal.
    EXPECT_FALSE(form.source.CheckEdits());

    // The key goes to F01, not to the editor that refused. Cancelling the record has to clear the
    // refusal there too, or CheckEdits would go on blocking moves.
    QTest::keyClick(form.f01, Qt::Key_Escape);
    EXPECT_EQ(form.f03->text(), "1");
    EXPECT_TRUE(form.source.CheckEdits());
    EXPECT_TRUE(form.source.Next());
    EXPECT_EQ(Text(form.ds, 0, 0), "alpha");
}

TEST(DbEdit, ReadOnlyEditorIgnoresTypingButReportsKeys) {
    Form form;
    form.f01->SetReadOnly(true);
    QSignalSpy keys(form.f01, &DbEdit::keyUp);
    form.Type(form.f01, "abc");
    QTest::keyClick(form.f01, Qt::Key_Down);
    EXPECT_EQ(form.f01->text(), "alpha");
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    // Three letters and the Down key give four releases; the first signal argument is the key
    // code.
    ASSERT_EQ(keys.count(), 4);
    EXPECT_EQ(keys.last().at(0).toInt(), static_cast<int>(Qt::Key_Down));
}

TEST(DbEdit, AlignmentAndLengthFollowTheField) {
    Form form;
    EXPECT_TRUE(form.f03->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form.f01->alignment() & Qt::AlignLeft);
    EXPECT_EQ(form.f01->maxLength(), 4000);

    // A narrower text field caps what may be typed.
    dataset::Dataset narrow;
    // This dataset is open but has no records, and its editor is still writable: being read-only
    // depends on the dataset being open, not on having a record.
    narrow.CreateDataset({{"F01", FieldKind::Text, 5}});
    DataSource source(narrow, form.dialogs);
    DbEdit edit(source, "F01");
    EXPECT_EQ(edit.maxLength(), 5);
    EXPECT_FALSE(edit.isReadOnly());

    // Retyped to a number, the same editor turns right-aligned at the next open.
    form.ds.CreateDataset({{"F01", FieldKind::Number, 0}});
    // The editor is tied to the field by its name, so it finds F01 again in the new structure and
    // takes alignment from the new kind.
    EXPECT_TRUE(form.f01->alignment() & Qt::AlignRight);
    form.ds.Close();
    EXPECT_TRUE(form.f01->isReadOnly());
    EXPECT_EQ(form.f01->text(), "");
}

TEST(DbEdit, TypingIntoAnEmptyDatabaseStartsANewRecord) {
    Form form(std::vector<Row>{});
    EXPECT_FALSE(form.f01->isReadOnly());
    // With no record to edit, the first key has to start an insert; in a filled dataset the same
    // typing leads to the Edit state.
    form.Type(form.f01, "first");
    EXPECT_EQ(form.ds.State(), DatasetState::Insert);
    ASSERT_TRUE(form.source.Post());
    EXPECT_EQ(form.ds.RecordCount(), 1);
    EXPECT_EQ(Text(form.ds, 0, 0), "first");
}

TEST(DbMemo, KeepsLineBreaksAsCrLfAndCapsTheLength) {
    Form form;
    form.Append(form.f22, "one");
    QTest::keyClick(form.f22, Qt::Key_Return);
    form.Append(form.f22, "two");
    // The Return key makes one line break in the memo, stored as the two characters CR and LF.
    EXPECT_EQ(Text(form.ds, 0, 21), "one\r\ntwo");
    form.Press(NavigateButton::Next);
    EXPECT_EQ(form.f22->toPlainText(), "");

    form.Press(NavigateButton::Prior);
    // Two blocks show that a stored CR LF is read back as one break; taken as two breaks, it would
    // give three blocks.
    EXPECT_EQ(form.f22->document()->blockCount(), 2);
    EXPECT_EQ(form.f22->StoredText(), "one\r\ntwo");

    // No-break spaces and accents come back as the same Windows-1252 bytes.
    EXPECT_EQ(ToStoredLineBreaks(ToQString("a\xA0\xE9\n")), "a\xA0\xE9\r\n");

    // 9000 characters in F22, which the data template declares 4000 wide,
    // stay whole through the memo, a save and a load.
    form.f22->SetMaxLength(9000);
    form.f22->moveCursor(QTextCursor::End);
    // The memo already holds "one", CR LF and "two", 8 characters as stored. Pasting 8995 more
    // would make 9003, so the paste is cut to fit 9000.
    form.f22->insertPlainText(QString(8995, QChar('n')));  // pasted, three beyond the limit
    ASSERT_TRUE(form.source.Post());
    EXPECT_EQ(Text(form.ds, 0, 21).size(), 9000u);
    std::string saved;
    // The dataset hands its bytes to the callback, which must append them, since they may come in
    // more than one piece.
    form.ds.SaveTo([&](std::string_view bytes) { saved += bytes; });
    dataset::Dataset reloaded;
    reloaded.LoadFromBytes(saved);
    // The declared width survives the round trip and does not shorten the longer text.
    EXPECT_EQ(reloaded.Field(21).width, 4000);
    EXPECT_EQ(Text(reloaded, 0, 21).size(), 9000u);
    form.f22->selectAll();
    form.f22->insertPlainText("one\ntwo");

    // The limit counts a line break as two. The text takes 8 before the Return and 10 after it, so
    // there is no room left for the letters typed next.
    form.f22->SetMaxLength(10);
    form.f22->moveCursor(QTextCursor::End);
    QTest::keyClick(form.f22, Qt::Key_Return);  // 10 bytes: one CR LF two CR LF
    form.Type(form.f22, "xyz");
    EXPECT_EQ(Text(form.ds, 0, 21), "one\r\ntwo\r\n");
}

TEST(DbGridModel, ReadsTheDatasetAsTheViewAsks) {
    Form form;
    DbGridModel& model = form.grid->Model();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 23);
    EXPECT_EQ(model.ColumnField(22), "F23");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "beta");
    EXPECT_EQ(model.data(model.index(2, kNumberField)).toString(), "3");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "a2");

    auto alignment = [&](int column) {
        return model.data(model.index(0, column), Qt::TextAlignmentRole).toInt();
    };
    EXPECT_TRUE(alignment(kNumberField) & Qt::AlignRight);
    EXPECT_TRUE(alignment(0) & Qt::AlignLeft);

    // The title is given in single-byte characters, like the stored texts, and reaches the view as
    // Unicode.
    model.SetColumnTitle(0, "Nom \xE9l\xE8ve");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Nom élève"));

    model.SetColumnColors(22, Qt::black, Qt::yellow);
    EXPECT_EQ(model.data(model.index(1, 22), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_EQ(model.data(model.index(1, 22), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    // A column without its own colours returns an invalid value, which leaves the choice to the
    // view's defaults.
    EXPECT_FALSE(model.data(model.index(1, 5), Qt::BackgroundRole).isValid());

    // A multi-line value is one line in its cell.
    form.ds.Edit();
    form.ds.SetFieldText(21, "l1\r\nl2");
    EXPECT_EQ(model.data(model.index(0, 21)).toString(), "l1 l2");

    // The indicator marks the current record and its state.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "I");
    form.ds.Cancel();
    // 0x25B6 is a right-pointing triangle, shown for the current record while browsing. An edit
    // shows I, an insert shows *, and other rows stay blank.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString(QChar(0x25B6)));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "");
    form.ds.Insert();
    // The record being inserted has its own row before it is posted, at the position of the
    // current record.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "*");

    // Disabling the source empties the grid and the editors without closing the dataset.
    form.source.SetEnabled(false);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(form.f01->text(), "");
}

TEST(DbGrid, SelectionAndCurrentRecordFollowEachOther) {
    Form form;
    QSignalSpy changes(&form.source, &DataSource::dataChange);
    // Grid rows count from 0 and RecNo from 1, so row 2 is record 3.
    form.grid->selectRow(2);
    EXPECT_EQ(form.ds.RecNo(), 3);
    EXPECT_EQ(form.f01->text(), "gamma");
    // Only a lower bound, as one move may be announced more than once.
    EXPECT_GE(changes.count(), 1);

    // This move bypasses the grid and the source; the grid has to follow the dataset by itself.
    form.ds.First();
    EXPECT_EQ(form.grid->currentIndex().row(), 0);
    EXPECT_TRUE(form.grid->selectionModel()->isRowSelected(0, {}));

    // Keys move the record too, and report their release.
    QSignalSpy keys(form.grid, &DbGrid::keyUp);
    form.grid->setFocus();
    QTest::keyClick(form.grid, Qt::Key_Down);
    EXPECT_EQ(form.ds.RecNo(), 2);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys[0].at(0).toInt(), static_cast<int>(Qt::Key_Down));
}

TEST(DbGrid, ClickingWhileEditingLandsOnTheClickedRecordAfterThePostReorders) {
    Form form({{"b", "", ""}, {"d", "", ""}, {"f", "", ""}});
    form.ds.SetIndexFieldNames("F01");
    form.f01->selectAll();
    form.Type(form.f01, "z");  // "z" sorts after "f"
    form.grid->selectRow(2);   // the row of "f"
    // Posting "z" turns the order b, d, f into d, f, z. Row 2 now holds "z", so a grid that moved
    // to the remembered row number would land on the wrong record; "f" is found at row 1, record
    // 2.
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(form.f01->text(), "f");
    EXPECT_EQ(form.ds.RecNo(), 2);
    EXPECT_EQ(form.grid->currentIndex().row(), 1);
    EXPECT_EQ(Text(form.ds, 2, 0), "z");
}

TEST(DbGrid, CellClickDoubleClickAndColumns) {
    Form form;
    QSignalSpy cells(form.grid, &DbGrid::cellClick);
    QSignalSpy doubles(form.grid, &DbGrid::dblClick);
    const QRect cell = form.grid->visualRect(form.grid->Model().index(1, 1));
    // Item views receive the mouse on their viewport, and visualRect gives positions in the
    // viewport's coordinates.
    QTest::mouseClick(form.grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form.ds.RecNo(), 2);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0].at(0).toInt(), 1);
    QTest::mouseDClick(form.grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubles.count(), 1);

    // A hidden column keeps its width, also one set while it is hidden.
    form.grid->SetColumnWidth(4, 120);
    form.grid->SetColumnVisible(4, false);
    // Qt's columnWidth reports 0 for a hidden column, while the grid's own ColumnWidth reports the
    // width kept for it. The kept width goes from 120 to 90 while hidden, and is applied when the
    // column is shown.
    EXPECT_EQ(form.grid->columnWidth(4), 0);
    EXPECT_EQ(form.grid->ColumnWidth(4), 120);
    form.grid->SetColumnWidth(4, 90);
    form.grid->SetColumnVisible(4, true);
    EXPECT_EQ(form.grid->columnWidth(4), 90);
    // A width the user drags is the width reported.
    form.grid->horizontalHeader()->resizeSection(0, 77);
    EXPECT_EQ(form.grid->ColumnWidth(0), 77);

    form.grid->SetFixedColor(Qt::yellow);
    EXPECT_EQ(form.grid->FixedColor(), QColor(Qt::yellow));
    EXPECT_EQ(form.grid->verticalHeader()->palette().color(QPalette::Button), QColor(Qt::yellow));
    // An empty QColor is invalid and takes the override away, so the colour comes from the
    // application palette again.
    form.grid->SetFixedColor({});
    EXPECT_EQ(form.grid->FixedColor(), QApplication::palette().color(QPalette::Button));
    form.grid->SetBackgroundColor(QColor(0xC3, 0xF4, 0xFD));
    EXPECT_EQ(form.grid->BackgroundColor(), QColor(0xC3, 0xF4, 0xFD));
}

TEST(DbGrid, LeavingTheGridDropsAnUntouchedNewRecordOnly) {
    Form form;
    QApplication::setActiveWindow(form.window.get());
    // Focus events reach widgets only in an active window. Without this wait, the setFocus calls
    // below might not tell the grid that it was left.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.window.get()));
    form.grid->setFocus();
    // Nothing is typed into this record, so leaving the grid drops it and the count stays at 3.
    form.ds.Insert();
    form.f01->setFocus();
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(form.ds.RecordCount(), 3);

    // Not when the new record holds text refused by an editor.
    form.ds.Insert();
    form.Type(form.f03, "?");
    // The "?" is not a number and exists only in the editor, so the buffer alone would make the
    // record look untouched. Entering and leaving the grid must still keep it.
    form.grid->setFocus();
    form.f03->setFocus();
    EXPECT_EQ(form.ds.State(), DatasetState::Insert);
    EXPECT_EQ(form.f03->text(), "?");
}

TEST(DbGrid, AMillionRecordsScrollToTheEnd) {
    constexpr int kRecords = 1'000'000;
    std::string packet = test::ReadBytes(test::DataDir() + "/Morvane_xml.ref");
    // Keeps the file's header and field definitions up to the end of the opening tag, 9 characters
    // long, and drops its records. The tag must be present in the file for the cut to land there.
    packet.resize(packet.find("<ROWDATA>") + 9);
    // Values count from 0 like grid rows, so the text of a cell tells which row it came from: the
    // last is R999999 at record 1,000,000.
    for (int i = 0; i < kRecords; ++i) packet += "<ROW F01=\"R" + std::to_string(i) + "\"/>";
    packet += "</ROWDATA></DATAPACKET>";
    Form form;
    form.ds.LoadFromBytes(packet);

    DbGridModel& model = form.grid->Model();
    EXPECT_EQ(model.rowCount(), kRecords);
    form.grid->scrollToBottom();
    QScrollBar* bar = form.grid->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);

    form.grid->setFocus();
    QTest::keyClick(form.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form.ds.RecNo(), kRecords);
    EXPECT_EQ(form.f01->text(), "R999999");
    QTest::keyClick(form.grid, Qt::Key_PageUp);
    EXPECT_LT(form.ds.RecNo(), kRecords);
    // A page depends on the row height, so the exact record is left open; in a grid 300 pixels
    // high a page is expected to stay under 100 rows.
    EXPECT_GT(form.ds.RecNo(), kRecords - 100);
    const int row = form.ds.RecNo() - 1;
    EXPECT_EQ(model.data(model.index(row, 0)).toString().toStdString(), "R" + std::to_string(row));
    // The current record is on screen, in the column it was in.
    const QRect shown = form.grid->visualRect(model.index(row, 0));
    EXPECT_TRUE(form.grid->viewport()->rect().contains(shown)) << shown.x() << "," << shown.y();
}

TEST(NavigatorLink, ButtonsFollowPositionAndState) {
    Form form;
    auto enabled = [&](NavigateButton b) { return form.navigator->Button(b)->isEnabled(); };
    using B = NavigateButton;
    // One flag serves two buttons where they go together: first for First and Prior, next for Next
    // and Last, post for Post and Cancel.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool first, next, insert, del, post;
    };
    // The cases run in sequence and each starts from the state left by the one before, so they
    // cannot be reordered. Editing, for example, begins at the last record, which is why Next
    // stays disabled there.
    const std::vector<Case> cases = {
        {"at the first record", [] {}, false, true, true, true, false},
        {"in the middle", [&] { form.ds.Next(); }, true, true, true, true, false},
        {"at the last", [&] { form.ds.Last(); }, true, false, true, true, false},
        {"while editing", [&] { form.ds.Edit(); }, true, false, true, true, true},
        {"after cancel", [&] { form.ds.Cancel(); }, true, false, true, true, false},
        {"closed", [&] { form.ds.Close(); }, false, false, false, false, false},
        {"empty", [&] { form.ds.CreateDataset(Fields()); }, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        c.act();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(enabled(B::First), c.first);
        EXPECT_EQ(enabled(B::Prior), c.first);
        EXPECT_EQ(enabled(B::Next), c.next);
        EXPECT_EQ(enabled(B::Last), c.next);
        EXPECT_EQ(enabled(B::Insert), c.insert);
        EXPECT_EQ(enabled(B::Delete), c.del);
        EXPECT_EQ(enabled(B::Post), c.post);
        EXPECT_EQ(enabled(B::Cancel), c.post);
    }
}

TEST(NavigatorLink, InsertRunsTheHookFirstAndTypingFillsTheNewRecord) {
    Form form;
    form.ds.Next();
    std::vector<DatasetState> seenByHook;
    QObject::connect(&form.link, &NavigatorLink::beforeAction, [&](NavigateButton b) {
        if (b == NavigateButton::Insert) seenByHook.push_back(form.ds.State());
    });
    QSignalSpy clicked(&form.link, &NavigatorLink::clicked);
    form.Press(NavigateButton::Insert);
    // The hook sees the Browse state, so it runs before the dataset starts the insert.
    EXPECT_EQ(seenByHook, std::vector<DatasetState>{DatasetState::Browse});
    EXPECT_EQ(form.ds.State(), DatasetState::Insert);
    EXPECT_EQ(form.ds.RecNo(), 2);
    EXPECT_EQ(form.f01->text(), "");
    EXPECT_EQ(clicked.count(), 1);

    form.Type(form.f01, "new");
    // Last posts the typed record before it moves, which brings the count to 4.
    form.Press(NavigateButton::Last);
    EXPECT_EQ(form.ds.RecordCount(), 4);
    EXPECT_EQ(Text(form.ds, 3, 0), "new");  // storage order: appended after the others
}

TEST(NavigatorLink, DeleteAsksAndOnlyADeleteCountsAsClicked) {
    Form form;
    form.ds.Next();
    QSignalSpy clicked(&form.link, &NavigatorLink::clicked);

    // The dialog is answered during the click itself, so the answer has to be queued before the
    // button is pressed.
    form.dialogs.QueueAnswer(DialogAnswer::Cancel);
    form.Press(NavigateButton::Delete);
    EXPECT_EQ(form.ds.RecordCount(), 3);
    // A deletion the user turns down changes nothing and is not reported as a click.
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_EQ(form.dialogs.Messages().size(), 1u);
    EXPECT_EQ(form.dialogs.Messages()[0].Kind, MessageKind::Confirmation);
    EXPECT_EQ(form.dialogs.Messages()[0].Buttons, MessageButtons::OkCancel);
    EXPECT_EQ(form.dialogs.Messages()[0].Text, "Supprimer l'enregistrement ?");

    form.source.SetLanguage([] { return 'E'; });
    form.dialogs.QueueAnswer(DialogAnswer::Ok);
    form.Press(NavigateButton::Delete);
    EXPECT_EQ(form.dialogs.Messages().back().Text, "Delete record ?");
    EXPECT_EQ(form.ds.RecordCount(), 2);
    EXPECT_EQ(clicked.count(), 1);
    // "beta" was record 2; once it is gone, "gamma" takes its place and becomes current.
    EXPECT_EQ(form.f01->text(), "gamma");
    EXPECT_EQ(form.grid->Model().rowCount(), 2);

    // Deleting a record being inserted drops only that record.
    form.Press(NavigateButton::Insert);
    form.dialogs.QueueAnswer(DialogAnswer::Ok);
    form.Press(NavigateButton::Delete);
    EXPECT_EQ(form.ds.RecordCount(), 2);
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
}

TEST(NavigatorLink, PostAndCancelButtons) {
    Form form;
    form.Append(form.f01, "+");
    form.Press(NavigateButton::Cancel);
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(form.f01->text(), "alpha");

    form.Append(form.f01, "+");
    form.Press(NavigateButton::Post);
    EXPECT_EQ(form.ds.State(), DatasetState::Browse);
    EXPECT_EQ(Text(form.ds, 0, 0), "alpha+");
    // Unlike the move buttons, Post saves the record and stays on it.
    EXPECT_EQ(form.ds.RecNo(), 1);
}
