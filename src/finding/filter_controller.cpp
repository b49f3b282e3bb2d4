/*
 * Turns the filter panel's input into an expression on the dataset, and keeps buttons, record
 * count and window colour in step with it. A typed or assembled filter and the pictures-only view
 * exclude each other: turning one on clears the session flag of the other. Pending edits are
 * checked before the filtering changes, and a refusal leaves everything as it was. The dataset
 * also calls back into this object for each record it tests. When the fields are laid out or the
 * grid is narrowed again, the buttons are rebuilt from the session flags.
 */
#include "finding/filter_controller.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "base/texts.h"
#include "finding/filtering.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "view/record_view_controller.h"

namespace morvane::finding {

FilterController::FilterController(const FilterControls& controls, const MainWindowContext& context,
                                   view::RecordViewController& recordView)
    : QObject(&context.Window), controls_(controls), context_(context), recordView_(recordView) {
    connect(controls_.applyFilterButton, &QToolButton::clicked, this, &FilterController::ApplyFilter);
    connect(controls_.removeFilterButton, &QToolButton::clicked, this, &FilterController::RemoveFilter);
    connect(controls_.clearFilterBoxesButton, &QToolButton::clicked, this,
            &FilterController::ClearFilterBoxes);
    connect(controls_.picturesOnlyButton, &QToolButton::clicked, this, &FilterController::ShowPicturesOnly);
    connect(controls_.allRecordsButton, &QToolButton::clicked, this, &FilterController::ShowAllRecords);
    connect(controls_.filterModeGroup, &RadioGroup::Clicked, this, &FilterController::SelectFilterMode);
    // Open and close put the group back at Standard without a click; the
    // argument box must not stay up beside the filter boxes.
    connect(controls_.filterModeGroup->Item(0), &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) StandardModeChosen();
    });
    // Enter in a filter box or in the argument box applies the filter, as the button does.
    for (QLineEdit* box : controls_.FilterBoxes)
        if (box) connect(box, &QLineEdit::returnPressed, controls_.applyFilterButton, &QToolButton::click);
    connect(controls_.filterArgumentBox, &QLineEdit::returnPressed, controls_.applyFilterButton,
            &QToolButton::click);
    connect(&recordView_, &view::RecordViewController::fieldsLaidOut, this, &FilterController::FieldsLaidOut);
    connect(&recordView_, &view::RecordViewController::gridExtendedChanged, this,
            &FilterController::GridExtendedChanged);
    // The callback holds a bare pointer to this object, so the destructor has to take it out again
    // before the object goes.
    context_.Data.SetOnFilterRecord(
        [this](const dataset::RecordAccess& record) { return AcceptsRecord(record); });
}

FilterController::~FilterController() {
    context_.Data.SetOnFilterRecord(nullptr);
}

// Passes every record unless the pictures-only view is on, so the callback can stay registered for
// the ordinary filters too. It reads pictureField_, which ShowPicturesOnly sets before it applies
// its expression.
bool FilterController::AcceptsRecord(const dataset::RecordAccess& record) const {
    if (!context_.State.PicturesOnly) return true;
    return PictureFieldPasses(record.Text(pictureField_));
}

void FilterController::ApplyFilter() {
    SessionState& state = context_.State;
    if (!state.DatabaseOpen) return;
    // Comes before any flag or text changes, so a refused edit keeps the present filter whole.
    if (!context_.Source.CheckEdits()) return;

    state.FilterText.clear();
    if (controls_.filterModeGroup->ItemIndex() != 0) {
        state.FilterText = FromQString(controls_.filterArgumentBox->text());
    } else {
        // A box that stays nullopt was hidden and is told apart from a visible box left empty,
        // which gives an empty string. The first two boxes are read even when hidden.
        std::array<std::optional<std::string>, kUserFieldCount> boxes;
        for (int i = 0; i < kUserFieldCount; ++i) {
            const QLineEdit* box = Box(i);
            // The box's own flag, whether or not the window is on screen.
            if (i < 2 || box->isVisibleTo(controls_.filterPanel))
                boxes[static_cast<std::size_t>(i)] = FromQString(box->text());
        }
        state.FilterText = BuildStandardFilter(boxes, controls_.filterComparisonGroup->ItemIndex() == 1);
    }

    // Must be cleared before the expression is applied: AcceptsRecord reads it during the
    // filtering and would otherwise go on dropping the records without a picture.
    state.PicturesOnly = false;
    try {
        ApplyFilterExpression(context_.Data, state.FilterText);
    } catch (const dataset::FilterSyntaxError&) {
        context_.Dialogs.Message(MessageKind::Error, Text(TextId::FilterArgumentNotValid, state.LanguageFlag),
                                 MessageButtons::Ok);
    } catch (const dataset::DatasetError& e) {
        context_.Dialogs.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }

    state.FilterActive = true;
    controls_.applyFilterButton->hide();
    controls_.removeFilterButton->show();
    controls_.picturesOnlyButton->show();
    controls_.allRecordsButton->hide();
    ShowRecordCount();
    SetFilteredLook(true);
}

// Shared by RemoveFilter and ShowAllRecords. False means that the edit check refused and nothing
// was touched, so the caller must leave its flags and buttons alone. A dataset error is shown and
// still returns true, and the caller goes on to its unfiltered look.
bool FilterController::FilteringOff() {
    if (!context_.Source.CheckEdits()) return false;
    context_.State.FilterText.clear();
    try {
        RemoveFilterExpression(context_.Data);
    } catch (const dataset::DatasetError& e) {
        context_.Dialogs.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }
    return true;
}

void FilterController::RemoveFilter() {
    if (!FilteringOff()) return;
    context_.State.FilterActive = false;
    controls_.applyFilterButton->show();
    controls_.removeFilterButton->hide();
    ShowRecordCount();
    SetFilteredLook(false);
}

// Empties the inputs only: the filter in force and its buttons stay until the filter is applied
// anew or removed.
void FilterController::ClearFilterBoxes() {
    for (QLineEdit* box : controls_.FilterBoxes) box->clear();
    controls_.filterArgumentBox->clear();
}

void FilterController::ShowPicturesOnly() {
    SessionState& state = context_.State;
    if (!state.DatabaseOpen) return;
    if (!context_.Source.CheckEdits()) return;

    // Set before the expression is applied, together with the field index below, because the
    // record callback needs both while the dataset filters.
    state.PicturesOnly = true;
    state.FilterActive = false;
    // Looked up at each call, as the position of F23 depends on the data file that is open. With
    // 22 fields and no F23 the index becomes 22, one past the last field.
    const int picture = context_.Data.FieldIndex("F23");
    // A data file without the picture field has no picture in any record.
    pictureField_ = picture >= 0 ? picture : context_.Data.FieldCount();
    try {
        ApplyFilterExpression(context_.Data, kPicturesOnlyExpression);
    } catch (const std::runtime_error& e) {
        context_.Dialogs.Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }

    // The apply button comes back because this view is not an applied filter: a filter can be
    // started straight from here, and that ends the pictures-only view.
    controls_.applyFilterButton->show();
    controls_.removeFilterButton->hide();
    controls_.picturesOnlyButton->hide();
    controls_.allRecordsButton->show();
    ShowRecordCount();
    SetFilteredLook(true);
}

void FilterController::ShowAllRecords() {
    if (!FilteringOff()) return;
    context_.State.PicturesOnly = false;
    controls_.picturesOnlyButton->show();
    controls_.allRecordsButton->hide();
    ShowRecordCount();
    SetFilteredLook(false);
}

// Runs on a click in the mode group. In the argument mode the field boxes are hidden, which also
// keeps all but the first two out of a standard filter, since ApplyFilter goes by their hidden
// flag.
void FilterController::SelectFilterMode() {
    if (!context_.State.DatabaseOpen) return;
    if (controls_.filterModeGroup->ItemIndex() == 0) {
        StandardModeChosen();
        return;
    }
    for (QLineEdit* box : controls_.FilterBoxes) box->hide();
    controls_.filterArgumentLabel->show();
    controls_.filterArgumentBox->show();
}

// Reached from a click and from the toggle of the first radio button, so it may run twice for one
// change; it only shows and hides, and a second run alters nothing. Without an open database the
// boxes stay as they are, but the argument box still goes.
void FilterController::StandardModeChosen() {
    if (context_.State.DatabaseOpen) ShowFilterBoxes();
    controls_.filterArgumentLabel->hide();
    controls_.filterArgumentBox->hide();
}

void FilterController::ShowFilterBoxes() {
    // Boxes of undefined fields stay hidden.
    for (int i = 0; i < kUserFieldCount; ++i)
        if (recordView_.FieldShown(i)) Box(i)->show();
}

// Reads the count afresh from the dataset, so it has to run after the filter has been applied or
// removed. The session state and the display get the same number.
void FilterController::ShowRecordCount() {
    SessionState& state = context_.State;
    state.RecordCount = context_.Data.RecordCount();
    recordView_.ShowRecordCount(state.RecordCount);
}

void FilterController::SetFilteredLook(bool filtered) {
    recordView_.SetCounterFiltered(filtered);
    if (filtered) {
        QPalette window;
        window.setColor(QPalette::Window, kFilterColour);
        context_.Window.setPalette(window);
    } else {
        // The colours of the application (its skin), as the close leaves them.
        context_.Window.setPalette(QPalette());
    }
}

// The index is set while the group may still be enabled or not; if the argument mode was chosen,
// the toggle of the first button runs StandardModeChosen.
void FilterController::ResetMode() {
    controls_.filterModeGroup->SetItemIndex(0);
    controls_.filterModeGroup->setEnabled(false);
}

void FilterController::EnableMode() {
    controls_.filterModeGroup->setEnabled(true);
}

// Touches buttons and colours only. The flags FilterActive and PicturesOnly are not reset here,
// and FieldsLaidOut would build the buttons from them again.
void FilterController::ResetLook() {
    controls_.applyFilterButton->show();
    controls_.picturesOnlyButton->show();
    controls_.removeFilterButton->hide();
    controls_.allRecordsButton->hide();
    SetFilteredLook(false);
}

// Leaves the argument box alone; ClearArgument empties that one.
void FilterController::Reset() {
    for (QLineEdit* box : controls_.FilterBoxes) box->clear();
    ResetLook();
}

void FilterController::ClearArgument() {
    controls_.filterArgumentBox->clear();
}

void FilterController::FieldsLaidOut() {
    // The boxes belong to the standard filter mode.
    const bool standard = controls_.filterModeGroup->ItemIndex() == 0;
    // Sets both directions, unlike ShowFilterBoxes, which only shows: a box left visible by an
    // earlier layout must go when its field is no longer shown.
    for (int i = 0; i < kUserFieldCount; ++i) Box(i)->setVisible(recordView_.FieldShown(i) && standard);
    // A grid widened before the open had hidden the panel: the new view shows it.
    const SessionState& state = context_.State;
    controls_.applyFilterButton->setVisible(!state.FilterActive);
    controls_.removeFilterButton->setVisible(state.FilterActive);
    controls_.picturesOnlyButton->setVisible(!state.PicturesOnly);
    controls_.allRecordsButton->setVisible(state.PicturesOnly);
    controls_.filterPanel->show();
}

// Widening the grid hides the panel's controls but leaves the filter itself in force. Narrowing
// brings back the buttons that match the flags: with FilterActive true and PicturesOnly false, the
// remove and pictures-only buttons appear. The field boxes return in the standard mode only.
void FilterController::GridExtendedChanged(bool extended) {
    const SessionState& state = context_.State;
    if (extended) {
        for (QLineEdit* box : controls_.FilterBoxes) box->hide();
        for (QWidget* button : {controls_.applyFilterButton, controls_.removeFilterButton,
                                controls_.picturesOnlyButton, controls_.allRecordsButton})
            button->hide();
        controls_.filterPanel->hide();
        return;
    }
    if (controls_.filterModeGroup->ItemIndex() == 0) ShowFilterBoxes();
    controls_.applyFilterButton->setVisible(!state.FilterActive);
    controls_.removeFilterButton->setVisible(state.FilterActive);
    controls_.picturesOnlyButton->setVisible(!state.PicturesOnly);
    controls_.allRecordsButton->setVisible(state.PicturesOnly);
    controls_.filterPanel->show();
}

}  // namespace morvane::finding
