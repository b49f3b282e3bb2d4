// The sheet chooser on its own: its import types, the row box, and what its
// buttons leave in the session state.
#include "exchange/Morvanefs4.h"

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

class SheetChooserTest : public test::MainWindowTest {
protected:
    // Builds the chooser on first use. Start() has to come before it, because the chooser is
    // constructed from the main form's context.
    TForm5& Chooser() {
        if (!form5_) {
            Start();
            form5_ = std::make_unique<TForm5>(Form().Context());
        }
        return *form5_;
    }
    void TearDown() override {
        // The chooser was built on the main form's context, so it goes before the base class tears
        // that form down.
        form5_.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<TForm5> form5_;
};

TEST_F(SheetChooserTest, ShowsTheSheetsWithTheStandardTypeAndTheFirstSheetSelected) {
    TForm5& f = Chooser();
    // Set to the special type beforehand, so that the 0 expected below shows that ShowSheets
    // resets the choice.
    f.RadioGroup1->SetItemIndex(1);
    f.ShowSheets({"Clients", "Fournisseurs \xC3\xA9t\xC3\xA9", "Stock"}, "three sheets");
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(f.ListBox1->count(), 3);
    EXPECT_EQ(f.ListBox1->item(1)->text(), QString::fromUtf8("Fournisseurs \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(f.ListBox1->currentRow(), 0);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("three sheets"));
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(f.Edit1->isEnabled());
    EXPECT_FALSE(f.Label2->isEnabled());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SheetChooserTest, TheSpecialTypeOpensTheRowBoxWhichStopsAtTheLastRow) {
    TForm5& f = Chooser();
    f.ShowSheets({"A"}, "");
    f.RadioGroup1->Item(1)->click();
    EXPECT_TRUE(f.Edit1->isEnabled());
    EXPECT_TRUE(f.Label2->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The text is checked right after the last key, so the limit must act during typing and not
    // when the box loses focus. The twenty nines would not fit a 64-bit integer, yet end at 65537
    // too. Letters are left as typed.
    for (const Case& c : {Case{"70000", "65537"}, Case{"65538", "65537"}, Case{"65537", "65537"},
                          Case{"12", "12"}, Case{"abc", "abc"}, Case{"99999999999999999999", "65537"}}) {
        f.Edit1->clear();
        QTest::keyClicks(f.Edit1, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.Edit1->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    f.RadioGroup1->Item(0)->click();
    EXPECT_FALSE(f.Edit1->isEnabled());
}

TEST_F(SheetChooserTest, ImportCancelAndTheCloseBoxLeaveTheirAnswerInTheSessionState) {
    TForm5& f = Chooser();
    SessionState& state = Form().State();
    f.ShowSheets({"A", "B", "C"}, "x");
    f.ListBox1->setCurrentRow(2);
    f.BitBtn1->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(state.SelectedSheetIndex, 2);
    EXPECT_FALSE(state.SheetChoiceCancelled);
    EXPECT_TRUE(f.Label1->text().isEmpty());

    f.ShowSheets({"A", "B"}, "x");
    // In Qt this deselects the row but leaves it current, so the -1 below shows that the answer
    // follows the selection and not currentRow().
    f.ListBox1->clearSelection();
    f.BitBtn1->click();
    EXPECT_EQ(state.SelectedSheetIndex, -1);

    f.ShowSheets({"A"}, "x");
    f.BitBtn2->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(state.SheetChoiceCancelled);

    // Cancel has just left this flag true; without the reset the next check would pass even if
    // closing the window did nothing.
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
