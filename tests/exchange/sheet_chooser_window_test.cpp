// The sheet chooser on its own: its import types, the row box, and what its
// buttons leave in the session state.
#include "exchange/sheet_chooser_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "support/main_window_fixture.h"

namespace morvane {
namespace {

// The chooser is built on first use, because it needs the context of a main window that Start()
// has to create first. Later calls in the same test give the same chooser, with the state the
// previous steps left in it.
class SheetChooserTest : public test::MainWindowTest {
protected:
    SheetChooserWindow& Chooser() {
        if (!sheetChooser_) {
            Start();
            sheetChooser_ = std::make_unique<SheetChooserWindow>(Form().Context());
        }
        return *sheetChooser_;
    }
    // The chooser was built on the main window's context, so it is destroyed before the base class
    // takes that window down.
    void TearDown() override {
        sheetChooser_.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<SheetChooserWindow> sheetChooser_;
};

TEST_F(SheetChooserTest, ShowsTheSheetsWithTheStandardTypeAndTheFirstSheetSelected) {
    SheetChooserWindow& f = Chooser();
    // The special type is chosen beforehand so that index 0 further down proves that ShowSheets
    // resets it.
    f.importTypeGroup->SetItemIndex(1);
    f.ShowSheets({"Clients", "Fournisseurs \xC3\xA9t\xC3\xA9", "Stock"}, "three sheets");
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(f.sheetList->count(), 3);
    // Sheet names come in as UTF-8, unlike the single-byte texts of the messages.
    EXPECT_EQ(f.sheetList->item(1)->text(), QString::fromUtf8("Fournisseurs \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(f.sheetList->currentRow(), 0);
    EXPECT_EQ(f.sheetCountLabel->text(), QStringLiteral("three sheets"));
    EXPECT_EQ(f.importTypeGroup->ItemIndex(), 0);
    EXPECT_FALSE(f.lastRowBox->isEnabled());
    EXPECT_FALSE(f.lastRowLabel->isEnabled());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SheetChooserTest, TheSpecialTypeOpensTheRowBoxWhichStopsAtTheLastRow) {
    SheetChooserWindow& f = Chooser();
    f.ShowSheets({"A"}, "");
    f.importTypeGroup->Item(1)->click();
    EXPECT_TRUE(f.lastRowBox->isEnabled());
    EXPECT_TRUE(f.lastRowLabel->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Keys arrive one at a time, as from a user. Up to 65537 a number stays as typed, and 65538
    // already becomes 65537. The twenty nines are too large for a 64-bit integer and must still
    // end at the limit. Text that is no number is left alone.
    for (const Case& c : {Case{"70000", "65537"}, Case{"65538", "65537"}, Case{"65537", "65537"},
                          Case{"12", "12"}, Case{"abc", "abc"}, Case{"99999999999999999999", "65537"}}) {
        f.lastRowBox->clear();
        QTest::keyClicks(f.lastRowBox, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.lastRowBox->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    f.importTypeGroup->Item(0)->click();
    EXPECT_FALSE(f.lastRowBox->isEnabled());
}

TEST_F(SheetChooserTest, ImportCancelAndTheCloseBoxLeaveTheirAnswerInTheSessionState) {
    SheetChooserWindow& f = Chooser();
    SessionState& state = Form().State();
    f.ShowSheets({"A", "B", "C"}, "x");
    f.sheetList->setCurrentRow(2);
    f.importButton->click();
    EXPECT_FALSE(f.isVisible());
    // The index counts from 0, so 2 is sheet C.
    EXPECT_EQ(state.SelectedSheetIndex, 2);
    EXPECT_FALSE(state.SheetChoiceCancelled);
    EXPECT_TRUE(f.sheetCountLabel->text().isEmpty());

    f.ShowSheets({"A", "B"}, "x");
    // In Qt this leaves the current row where it was, so the -1 shows that the answer is taken
    // from the selection.
    f.sheetList->clearSelection();
    f.importButton->click();
    EXPECT_EQ(state.SelectedSheetIndex, -1);

    f.ShowSheets({"A"}, "x");
    f.cancelButton->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(state.SheetChoiceCancelled);

    // Set back by hand before each way of closing, so that a true left by the previous one cannot
    // pass for the answer of the next.
    state.SheetChoiceCancelled = false;
    f.ShowSheets({"A"}, "x");
    f.close();
    EXPECT_TRUE(state.SheetChoiceCancelled);

    state.SheetChoiceCancelled = false;
    f.ShowSheets({"A"}, "x");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(state.SheetChoiceCancelled);
}

}  // namespace
}  // namespace morvane
