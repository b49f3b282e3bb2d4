// Sorting, filtering and searching in the main window, over small databases
// opened through the window's open command.
#include <QApplication>
#include <QHeaderView>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>

#include "finding/filter_controller.h"
#include "platform/ui/radio_group.h"
#include "support/main_window_fixture.h"

using namespace morvane;
using namespace morvane::test;

namespace {

// Field numbers count from zero, so kF05 = 4 stands for the field that expressions and index lists
// call F05. The same numbers serve as value keys, as arguments of FieldRowAt and as grid columns.
constexpr int kF01 = 0, kF02 = 1, kF03 = 2, kF04 = 3, kF05 = 4, kF06 = 5, kF22 = 21, kF23 = 22;

// Takes no F04 value, because the People database leaves that field undefined; key kF04 is simply
// absent from the result. The arguments are all strings, so swapping two of them still compiles.
storage::RowValues Row(const std::string& f01, const std::string& f02, const std::string& f03,
                       const std::string& f05, const std::string& f06, const std::string& f22,
                       const std::string& f23) {
    storage::RowValues values;
    values[kF01] = f01;
    values[kF02] = f02;
    values[kF03] = f03;
    values[kF05] = f05;
    values[kF06] = f06;
    values[kF22] = f22;
    values[kF23] = f23;
    return values;
}

// Drives the window through its own buttons and boxes and then compares widgets, session state and
// record set. Most helpers read or act on the window as it stands, so a test has to call
// StartWithPeople, or Start for a window without a database, before using them.
class Finding : public MainWindowTest {
protected:
    // F04 is undefined, so its filter box and sort button are hidden; F05 is a
    // number field and F06 a text field holding the same kind of values.
    MainWindow& StartWithPeople() {
        // The rows are chosen to tell rules apart: 9, 10 and 100 sort differently as numbers and
        // as text, two records share the value 10, and one record has a picture but an empty F01.
        // Opened in F01;F02 order the names read "", Bernard, DUPONT, Durand, Martin, not the
        // order listed here.
        path_ = MakeDatabase("People",
                             {{kF01, "Nom"},
                              {kF02, "Prenom"},
                              {kF03, "Ville"},
                              {kF05, "Age", true},
                              {kF06, "Code"},
                              {kF22, "Notes"}},
                             {
                                 Row("DUPONT", "Paul", "Paris", "9", "9", "paul, paul et paul", "a.jpg"),
                                 Row("Martin", "Pauline", "Lyon", "100", "100", "", ""),
                                 Row("Durand", "paul-henri", "Paris", "10", "10", "", " "),
                                 Row("", "Anne", "Nice", "5", "5", "", "b.jpg"),
                                 Row("Bernard", "Marc", "Paris", "10", "10", "", "c.jpg|d.jpg||||||||"),
                             });
        // The pictures are there: moving through the records beeps only for the search.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", " "})
            std::filesystem::copy_file(DataDir() + "/Smiley.jpg", db_.File(name));
        // The database and its pictures are written before the window starts and opens them. The
        // transcript is cleared last, so the messages and beeps a test counts are those of its own
        // actions.
        MainWindow& form = Start();
        Open(path_);
        EXPECT_TRUE(form.State().DatabaseOpen);
        dialogs_.ClearTranscript();
        return form;
    }

    // F01 of each record of the current record set, in its order.
    std::vector<std::string> Names() {
        // Reads by row number and makes no move, so the current record stays where the test left
        // it. Records hidden by a filter are absent, since RecordCount covers the filtered set.
        std::vector<std::string> names;
        for (int row = 0; row < Form().records.RecordCount(); ++row)
            names.emplace_back(Form().records.DisplayText(row, kF01));
        return names;
    }
    // Returns a string of its own, so a name noted at one search stop stays valid after the search
    // moves to another record.
    std::string Current() { return std::string(Form().records.FieldText(kF01)); }

    // The names of the set, in the order of the current record set.
    std::vector<std::string> InCurrentOrder(const std::set<std::string>& wanted) {
        // Filters the live list rather than sorting the wanted names, so an expectation follows
        // whatever index order is in force. A wanted name that is not in the record set drops out
        // silently.
        std::vector<std::string> names = Names();
        std::erase_if(names, [&](const std::string& n) { return !wanted.contains(n); });
        return names;
    }

    // Plays the user at each stop of a whole-database search: `atStop` gets the
    // stop's number and the name of the record shown; the next occurrence is
    // asked for unless it has already ended the wait.
    std::vector<std::string> SearchDatabase(const QString& word,
                                            const std::function<void(int, const std::string&)>& atStop = {}) {
        std::vector<std::string> stops;
        // The search runs inside the click on databaseSearchButton and processes events while it
        // waits, so this hook is the one place where the test can act in the middle of it. A
        // visible searchNextButton is the sign that the search is at a stop; other calls are
        // ignored.
        dialogs_.OnProcessEvents = [&] {
            if (Form().searchNextButton->isHidden()) return;
            stops.push_back(Current());
            // The stop is recorded before the callback runs, so numbering starts at 1 and the name
            // is the one shown before the callback moves or edits anything.
            if (atStop) atStop(static_cast<int>(stops.size()), stops.back());
            // The visibility is checked again because the callback may have ended the wait.
            // QAbstractButton::click() also works on a hidden button, so without the check Next
            // would be pressed on a search that is already over.
            if (!Form().searchNextButton->isHidden()) Form().searchNextButton->click();
        };
        Form().databaseSearchBox->setText(word);
        Form().databaseSearchButton->click();
        // The hook refers to local variables of this function and has to be removed before they go
        // out of scope. By now the click has returned, so the list of stops is complete.
        dialogs_.OnProcessEvents = nullptr;
        return stops;
    }

    bool SearchEndedShown() const {
        // Compares the beginning only, because the message goes on with the word searched for.
        return std::any_of(dialogs_.Messages().begin(), dialogs_.Messages().end(),
                           [](const auto& m) { return m.Text.starts_with("Fin de la recherche"); });
    }

    // The resting state after a finished and after an abandoned search alike: the start button is
    // back, and Next and Abandon are gone.
    void ExpectIdleSearch() {
        EXPECT_FALSE(Form().databaseSearchButton->isHidden());
        EXPECT_TRUE(Form().searchNextButton->isHidden());
        EXPECT_TRUE(Form().abandonSearchButton->isHidden());
    }

    // Filtered here means that a filter counts as applied, not that records are missing. An empty
    // expression shows all five records in red, and a rejected one does too. The pictures-only
    // restriction shares the same colours.
    void ExpectFilteredLook(bool filtered) {
        MainWindow& form = Form();
        const QPalette counter = form.recordCountBox->palette();
        EXPECT_EQ(counter.color(QPalette::Base), filtered ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(counter.color(QPalette::Text), filtered ? QColor(Qt::white) : QColor(Qt::black));
        EXPECT_EQ(form.palette().color(QPalette::Window),
                  filtered ? QColor(240, 80, 64) : QApplication::palette().color(QPalette::Window));
    }

    // Which of the two button pairs shows: applyFilterButton or removeFilterButton, picturesOnlyButton or
    // allRecordsButton.
    void ExpectFilterButtons(bool removeShown, bool allRecordsShown) {
        // Checking both buttons of a pair proves that exactly one of them shows. isHidden()
        // reports the widget's own hidden flag, whereas isVisible() would also depend on its
        // parent windows being shown.
        EXPECT_EQ(Form().applyFilterButton->isHidden(), removeShown);
        EXPECT_EQ(Form().removeFilterButton->isHidden(), !removeShown);
        EXPECT_EQ(Form().picturesOnlyButton->isHidden(), allRecordsShown);
        EXPECT_EQ(Form().allRecordsButton->isHidden(), !allRecordsShown);
    }

    // Puts the text in the box and leaves the record set alone; the filter changes when
    // applyFilterButton is clicked or Enter is pressed in the box.
    void SetBox(int field, const char* text) { Form().FieldRowAt(field).FilterBox->setText(text); }

    // Set by StartWithPeople and empty in tests that call Start alone. Kept so that a test can
    // open the same file again or read its saved bytes.
    std::string path_;
};

// ---- sorting ----

TEST_F(Finding, SortButtonsOrderByNumberOrTextAndMarkTheCurrentOrder) {
    MainWindow& form = StartWithPeople();
    QToolButton* byAge = form.FieldRowAt(kF05).SortButton;  // BitBtn10
    ASSERT_EQ(byAge->objectName(), "BitBtn10");

    byAge->click();
    EXPECT_EQ(form.records.IndexFieldNames(), "F05;F01");
    // Numbers by value; the two tens by F01.
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "DUPONT", "Bernard", "Durand", "Martin"}));
    // The disabled button is what marks the current order, so exactly one of the 22 is disabled at
    // a time.
    EXPECT_FALSE(byAge->isEnabled());
    for (int i = 0; i < 22; ++i)
        if (i != kF05) {
            EXPECT_TRUE(form.FieldRowAt(i).SortButton->isEnabled()) << i;
        }
    // The undefined field's button is enabled and stays hidden.
    EXPECT_TRUE(form.FieldRowAt(kF04).SortButton->isHidden());

    form.FieldRowAt(kF06).SortButton->click();
    EXPECT_EQ(form.records.IndexFieldNames(), "F06;F01");
    // F06 holds the same values as F05 but is compared as text: "10", "10", "100", "5", "9". That
    // puts Martin's 100 ahead of 5 and 9, while the two tens are again ordered by F01.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bernard", "Durand", "Martin", "", "DUPONT"}));
    EXPECT_TRUE(byAge->isEnabled());

    // A filter keeps the order; the next open starts again from F01;F02.
    SetBox(kF03, "Paris");
    form.applyFilterButton->click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bernard", "Durand", "DUPONT"}));
    Open(path_);
    EXPECT_EQ(form.records.IndexFieldNames(), "F01;F02");
    EXPECT_FALSE(form.FieldRowAt(kF01).SortButton->isEnabled());
    EXPECT_TRUE(form.FieldRowAt(kF06).SortButton->isEnabled());
    EXPECT_FALSE(form.State().Modified);
}

// The marking of the current order belongs to the buttons, not to the record set: F02's button
// becomes disabled and F01's enabled although there is nothing to sort.
TEST_F(Finding, SortButtonWithNoDatabaseOnlyMovesTheDisabledButton) {
    MainWindow& form = Start();
    form.FieldRowAt(kF02).SortButton->click();
    EXPECT_FALSE(form.FieldRowAt(kF02).SortButton->isEnabled());
    EXPECT_TRUE(form.FieldRowAt(kF01).SortButton->isEnabled());
    EXPECT_TRUE(dialogs_.Messages().empty());
}

// ---- filtering ----

TEST_F(Finding, StandardFilterTakesTheShownBoxesWithEqualsOrLike) {
    MainWindow& form = StartWithPeople();
    // The box of undefined F04 still holds text; it does not take part.
    SetBox(kF03, "Paris");
    SetBox(kF04, "zzz");
    form.applyFilterButton->click();
    EXPECT_EQ(form.State().FilterText, "F03='Paris'");
    // The count is held in three places, the record set, the counter box and the session state,
    // and applying a filter has to bring them all into step.
    EXPECT_EQ(form.records.RecordCount(), 3);
    EXPECT_EQ(form.recordCountBox->text(), "3");
    EXPECT_EQ(form.State().RecordCount, 3);
    EXPECT_TRUE(form.State().FilterActive);
    ExpectFilterButtons(true, false);
    ExpectFilteredLook(true);

    // A prefix with "=", whatever the case.
    SetBox(kF03, "");
    SetBox(kF02, "paul*");
    form.applyFilterButton->click();
    // "paul*" matches Paul, Pauline and paul-henri, and the names come out in F01 order.
    EXPECT_EQ(form.State().FilterText, "F02='paul*'");
    EXPECT_EQ(Names(), (std::vector<std::string>{"DUPONT", "Durand", "Martin"}));

    // "like" compares the whole value unless the box holds "%".
    SetBox(kF02, "%aul%");
    SetBox(kF03, "Par");
    // Item 1 selects "like" for all boxes together. F03 like 'Par' then matches no record, since
    // the whole value is Paris; with 'Paris' the two conditions keep DUPONT and Durand, and Martin
    // drops out because of Lyon.
    form.filterComparisonGroup->SetItemIndex(1);
    form.applyFilterButton->click();
    EXPECT_EQ(form.State().FilterText, "F02 like '%aul%' and F03 like 'Par'");
    EXPECT_EQ(form.recordCountBox->text(), "0");
    SetBox(kF03, "Paris");
    form.applyFilterButton->click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"DUPONT", "Durand"}));

    // Emptying the boxes leaves the filter applied; applying them empty lets
    // every record through, still in red.
    form.clearFilterBoxesButton->click();
    EXPECT_EQ(form.FieldRowAt(kF02).FilterBox->text(), "");
    EXPECT_EQ(form.records.RecordCount(), 2);
    form.applyFilterButton->click();
    EXPECT_EQ(form.State().FilterText, "");
    EXPECT_EQ(form.recordCountBox->text(), "5");
    ExpectFilteredLook(true);

    SetBox(kF01, "DUPONT");
    form.applyFilterButton->click();
    form.removeFilterButton->click();
    // Five again although the F01 box still says DUPONT: removing the filter does not look at the
    // boxes.
    EXPECT_EQ(form.recordCountBox->text(), "5");
    EXPECT_FALSE(form.State().FilterActive);
    EXPECT_EQ(form.State().FilterText, "");
    EXPECT_FALSE(form.records.Filtered());
    // The boxes keep their text for the next time.
    EXPECT_EQ(form.FieldRowAt(kF01).FilterBox->text(), "DUPONT");
    ExpectFilterButtons(false, false);
    ExpectFilteredLook(false);
    EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(Finding, ArgumentModeHandsTheTypedExpressionOverAndIgnoresTheBoxes) {
    MainWindow& form = StartWithPeople();
    // Left in the box on purpose. If it took part, the expression below would keep one record; the
    // expected count of 3 shows that it is ignored.
    SetBox(kF01, "DUPONT");
    form.filterModeGroup->Item(1)->click();
    for (int i = 0; i < 22; ++i) EXPECT_TRUE(form.FieldRowAt(i).FilterBox->isHidden()) << i;
    EXPECT_FALSE(form.filterArgumentBox->isHidden());
    EXPECT_FALSE(form.filterArgumentLabel->isHidden());

    const char* expression = "F02='paul*' and (F05<136 or F14 IS NOT NULL)";
    form.filterArgumentBox->setText(expression);
    form.applyFilterButton->click();
    EXPECT_EQ(form.State().FilterText, expression);
    EXPECT_EQ(form.records.FilterText(), expression);
    // Paul, Pauline and paul-henri have the ages 9, 100 and 10, all below 136, so the part about
    // F14 is not needed for any of the three.
    EXPECT_EQ(form.recordCountBox->text(), "3");

    // Back to Standard: the boxes of the defined fields only.
    form.filterModeGroup->Item(0)->click();
    EXPECT_TRUE(form.filterArgumentBox->isHidden());
    EXPECT_TRUE(form.filterArgumentLabel->isHidden());
    EXPECT_FALSE(form.FieldRowAt(kF06).FilterBox->isHidden());
    EXPECT_TRUE(form.FieldRowAt(kF04).FilterBox->isHidden());
    // Changing the mode applies nothing.
    EXPECT_EQ(form.records.RecordCount(), 3);

    // Opening starts unfiltered in Standard mode, even from Argument mode.
    form.filterModeGroup->Item(1)->click();
    Open(path_);
    EXPECT_EQ(form.filterModeGroup->ItemIndex(), 0);
    EXPECT_TRUE(form.filterModeGroup->isEnabled());
    EXPECT_TRUE(form.filterArgumentBox->isHidden());
    EXPECT_FALSE(form.FieldRowAt(kF01).FilterBox->isHidden());
    // Opening empties the boxes, unlike removeFilterButton, which keeps their text.
    EXPECT_EQ(form.FieldRowAt(kF01).FilterBox->text(), "");
    EXPECT_FALSE(form.records.Filtered());
    EXPECT_EQ(form.recordCountBox->text(), "5");
    ExpectFilterButtons(false, false);
    ExpectFilteredLook(false);
}

TEST_F(Finding, RejectedExpressionIsReportedAndTheFilterStillCountsAsApplied) {
    MainWindow& form = StartWithPeople();
    // The box text goes between the quotes unchanged, giving F01='O'Brien'. The literal ends after
    // the O, and the dataset rejects what follows.
    SetBox(kF01, "O'Brien");
    form.applyFilterButton->click();
    // An ASSERT, because the next lines index the first message; with an empty list they would
    // read past its end.
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text, "Argument de filtrage incorrect !");
    // The record set is as the dataset left it.
    EXPECT_EQ(form.recordCountBox->text(), "5");
    // The session counts the filter as applied even though all five records show, so the remove
    // button is there to take the window back to its normal look.
    EXPECT_TRUE(form.State().FilterActive);
    ExpectFilterButtons(true, false);
    ExpectFilteredLook(true);

    form.removeFilterButton->click();
    ExpectFilteredLook(false);
    ExpectFilterButtons(false, false);
}

TEST_F(Finding, PicturesOnlyNeedsAPictureAndAFirstField) {
    MainWindow& form = StartWithPeople();
    SetBox(kF03, "Lyon");
    form.applyFilterButton->click();
    // This is F03='Lyon', which matches Martin alone, a record without a picture. Combined with
    // the picture condition it would leave nothing, so the two names below show that it was
    // replaced. The text itself stays in the session state.
    const std::string expression = form.State().FilterText;

    // Replaces the expression; "" and " " fail, and so does a picture whose
    // record has an empty first field.
    form.picturesOnlyButton->click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bernard", "DUPONT"}));
    EXPECT_EQ(form.recordCountBox->text(), "2");
    EXPECT_TRUE(form.State().PicturesOnly);
    EXPECT_FALSE(form.State().FilterActive);
    EXPECT_EQ(form.State().FilterText, expression);
    ExpectFilterButtons(false, true);
    ExpectFilteredLook(true);

    // An expression filter ends the pictures-only restriction.
    SetBox(kF03, "Paris");
    form.applyFilterButton->click();
    EXPECT_FALSE(form.State().PicturesOnly);
    // Durand is back although his picture field holds a blank, so no part of the picture condition
    // remains in force.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bernard", "DUPONT", "Durand"}));
    ExpectFilterButtons(true, false);

    form.picturesOnlyButton->click();
    // Ends the restriction and does not bring back the Paris expression applied before it: the
    // count is 5, not 3.
    form.allRecordsButton->click();
    EXPECT_FALSE(form.State().PicturesOnly);
    EXPECT_FALSE(form.records.Filtered());
    EXPECT_EQ(form.recordCountBox->text(), "5");
    ExpectFilterButtons(false, false);
    ExpectFilteredLook(false);
}

TEST_F(Finding, FilterCommandsThatNeedADatabaseDoNothingWithoutOne) {
    MainWindow& form = Start();
    // A copy, not a reference, so that the comparison below is with the state before the clicks.
    const SessionState before = form.State();
    form.FieldRowAt(kF01).FilterBox->setText("x");
    form.applyFilterButton->click();
    form.picturesOnlyButton->click();
    EXPECT_EQ(form.State().FilterText, before.FilterText);
    EXPECT_FALSE(form.State().FilterActive);
    EXPECT_FALSE(form.State().PicturesOnly);
    ExpectFilterButtons(false, false);
    ExpectFilteredLook(false);
}

// ---- column-1 search ----

TEST_F(Finding, ColumnOneSearchFindsAPrefixCaseIgnored) {
    MainWindow& form = StartWithPeople();
    form.columnSearchBox->setText("dup");
    form.columnSearchButton->click();
    EXPECT_EQ(Current(), "DUPONT");
    EXPECT_TRUE(dialogs_.Messages().empty());

    // "pont" occurs in DUPONT but does not begin it, so the search fails, tells the user and
    // leaves the current record where it was.
    form.columnSearchBox->setText("pont");
    form.columnSearchButton->click();
    EXPECT_EQ(Current(), "DUPONT");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs_.Messages()[0].Text, "Aucun enregistrement de la colonne 1\nne commence par \"pont\"");
}

TEST_F(Finding, EnterInASearchOrFilterBoxDoesWhatItsButtonDoes) {
    MainWindow& form = StartWithPeople();
    // Bernard's first name is Marc and his record comes earlier in the order, so stopping at
    // Martin also shows that the other columns are not looked at.
    form.columnSearchBox->setText("mar");
    QTest::keyClick(form.columnSearchBox, Qt::Key_Return);
    EXPECT_EQ(Current(), "Martin");
    // The whole-database search waits at its stop; the user abandons it there.
    std::vector<std::string> stops;
    // SearchDatabase starts the search with a click, so a test of the Enter key needs its own
    // hook. Abandoning hides the button, which makes later calls return at once.
    dialogs_.OnProcessEvents = [&] {
        if (form.abandonSearchButton->isHidden()) return;
        stops.push_back(Current());
        form.abandonSearchButton->click();
    };
    form.databaseSearchBox->setText("bernard");
    QTest::keyClick(form.databaseSearchBox, Qt::Key_Enter);
    // dialogs_ belongs to the fixture and outlives this test's local variables, which the hook
    // refers to.
    dialogs_.OnProcessEvents = nullptr;
    EXPECT_EQ(stops, std::vector<std::string>{"Bernard"});
    ExpectIdleSearch();

    SetBox(kF03, "Paris");
    QTest::keyClick(form.FieldRowAt(kF03).FilterBox, Qt::Key_Return);
    EXPECT_EQ(form.recordCountBox->text(), "3");
    form.filterModeGroup->Item(1)->click();
    // 100, 10 and 10 are above 9 as numbers. The Paris filter also gave three records, so it is
    // the FilterText check that proves the new expression was applied.
    form.filterArgumentBox->setText("F05>9");
    QTest::keyClick(form.filterArgumentBox, Qt::Key_Return);
    EXPECT_EQ(form.State().FilterText, "F05>9");
    EXPECT_EQ(form.recordCountBox->text(), "3");
    EXPECT_TRUE(dialogs_.Messages().empty());
}

// ---- whole-database search ----

TEST_F(Finding, DatabaseSearchStopsOnceAtEachMatchingRecord) {
    StartWithPeople();
    const struct {
        const char* word;
        std::set<std::string> matching;
    } cases[] = {
        {"PAUL", {"DUPONT", "Martin", "Durand"}},  // three times in DUPONT's record
        {"ont pau", {"DUPONT"}},                   // across F01 and F02
        {"100", {"Martin"}},                       // a number field and a text field
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        // Messages and beeps pile up over the test, and each case counts its own.
        dialogs_.ClearTranscript();
        // A record is one stop however often the word occurs in it. For "PAUL" that makes three
        // stops and, below, four beeps; for "zzz" no stop and the single closing beep.
        EXPECT_EQ(SearchDatabase(c.word), InCurrentOrder(c.matching)) << c.word;
        // A warning beep at each stop and at the end, then the end box.
        EXPECT_EQ(dialogs_.Beeps(), std::vector<BeepKind>(c.matching.size() + 1, BeepKind::Warning))
            << c.word;
        ASSERT_EQ(dialogs_.Messages().size(), 1u) << c.word;
        EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Information);
        EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::Yes);
        EXPECT_EQ(dialogs_.Messages()[0].Text,
                  "Fin de la recherche du texte \"" + std::string(c.word) + "\"");
        // RecNo counts from 1: when the search ends, the window goes back to the first record
        // rather than staying at the last match.
        EXPECT_EQ(Form().records.RecNo(), 1) << c.word;
        ExpectIdleSearch();
    }
    // The empty word stops at every record.
    EXPECT_EQ(SearchDatabase(""), Names());
}

TEST_F(Finding, DatabaseSearchJoinsTheColumnsInTheirDisplayedOrder) {
    MainWindow& form = StartWithPeople();
    EXPECT_TRUE(SearchDatabase("paul dupont").empty());
    // moveSection takes positions on screen. kF02 is the right one to move only while the columns
    // still stand in field order; afterwards the record reads "Paul DUPONT".
    form.grid->horizontalHeader()->moveSection(kF02, 0);
    EXPECT_EQ(SearchDatabase("paul dupont"), std::vector<std::string>{"DUPONT"});
}

TEST_F(Finding, DatabaseSearchWalksOnlyTheFilteredRecordsInTheirOrder) {
    MainWindow& form = StartWithPeople();
    form.FieldRowAt(kF05).SortButton->click();
    SetBox(kF03, "Paris");
    form.applyFilterButton->click();
    // Martin's Pauline matches the word too, but his record is outside the Paris filter. The count
    // of 3 below shows that searching leaves the filter alone.
    EXPECT_EQ(SearchDatabase("paul"), (std::vector<std::string>{"DUPONT", "Durand"}));
    EXPECT_EQ(form.State().RecordCount, 3);
}

TEST_F(Finding, AbandonReturnsToTheFirstRecordWithoutTheEndBox) {
    MainWindow& form = StartWithPeople();
    const auto stops = SearchDatabase("paul", [&](int stop, const std::string&) {
        // Leaves the third match, Martin, unvisited. The helper then finds searchNextButton hidden
        // and does not press it.
        if (stop == 2) form.abandonSearchButton->click();
    });
    EXPECT_EQ(stops.size(), 2u);
    EXPECT_FALSE(SearchEndedShown());
    // Two stops and one closing beep: abandoning suppresses the end box but not the last beep.
    EXPECT_EQ(dialogs_.Beeps().size(), 3u);
    EXPECT_EQ(form.records.RecNo(), 1);
    ExpectIdleSearch();
}

TEST_F(Finding, NextGoesOnFromTheRecordTheUserMovedTo) {
    MainWindow& form = StartWithPeople();
    const auto stops = SearchDatabase("paul", [&](int stop, const std::string&) {
        // Moves from DUPONT to Martin, the last record. Next starts after the current record, so
        // Durand is skipped, Martin is not reported although he matches, and the search ends
        // normally with its box.
        if (stop == 1) form.dataSource->Last();
    });
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_TRUE(SearchEndedShown());
    EXPECT_EQ(form.records.RecNo(), 1);
}

TEST_F(Finding, ToolbarCommandEndsAWaitingSearchOnceItHasRun) {
    MainWindow& form = StartWithPeople();
    const auto stops = SearchDatabase("paul", [&](int, const std::string&) {
        // The window stays usable while the search waits: edit, then save.
        TypeInto(form.FieldRowAt(kF03).Editor, "X");
        // A failed ASSERT returns from this lambda, not from the test. The macro needs a function
        // returning void, which the callback is.
        ASSERT_TRUE(form.saveButton->isEnabled());
        form.saveButton->click();
        EXPECT_FALSE(form.State().Modified);
    });
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_FALSE(SearchEndedShown());
    // The command runs to its end first, and the search then finishes as an abandoned one: a
    // single stop, no end box, and the first record current again.
    EXPECT_TRUE(form.State().SearchAbandon);
    EXPECT_EQ(form.records.RecNo(), 1);
    ExpectIdleSearch();
    // Looks at the file's bytes, so it proves that the edit made during the wait reached the disk
    // and not just the record set. The X went in front of DUPONT's Paris.
    EXPECT_NE(ReadBytes(path_).find("F03=\"XParis\""), std::string::npos);
}

TEST_F(Finding, RefusedCloseKeepsTheDatabaseSearchReachable) {
    MainWindow& form = StartWithPeople();
    SearchDatabase("paul", [&](int, const std::string&) {
        TypeInto(form.FieldRowAt(kF03).Editor, "X");
        // The answer has to be queued before the click, because the question about the unsaved
        // edit comes up while the click is still running.
        dialogs_.QueueAnswer(DialogAnswer::Cancel);
        form.closeDatabaseButton->click();
        EXPECT_TRUE(form.State().DatabaseOpen);
    });
    EXPECT_FALSE(SearchEndedShown());
    // The refused close still ends the search, and databaseSearchButton has to come back;
    // otherwise the database would be open with no way to start another search.
    ExpectIdleSearch();
}

}  // namespace
