#include "finding/filter_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "finding/filtering.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "shell/Morvanefp.h"

namespace morvane::finding {
namespace {

void SetBoxColours(QLineEdit* box, const QColor& background, const QColor& text) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    box->setPalette(p);
}

}  // namespace

FilterController::FilterController(TForm1& form) : QObject(&form), form_(form) {
    connect(form_.BitBtn19, &QToolButton::clicked, this, &FilterController::ApplyFilter);
    connect(form_.BitBtn21, &QToolButton::clicked, this, &FilterController::RemoveFilter);
    connect(form_.BitBtn22, &QToolButton::clicked, this, &FilterController::ClearFilterBoxes);
    connect(form_.BitBtn17, &QToolButton::clicked, this, &FilterController::ShowPicturesOnly);
    connect(form_.BitBtn23, &QToolButton::clicked, this, &FilterController::ShowAllRecords);
    connect(form_.RadioGroup1, &RadioGroup::Clicked, this, &FilterController::SelectFilterMode);
    // Open and close put the group back at Standard without a click; the
    // argument box must not stay up beside the filter boxes.
    connect(form_.RadioGroup1->Item(0), &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) StandardModeChosen();
    });
    form_.ClientDataSet1.SetOnFilterRecord(
        [this](const dataset::RecordAccess& record) { return ClientDataSet1FilterRecord(record); });
}

FilterController::~FilterController() {
    form_.ClientDataSet1.SetOnFilterRecord(nullptr);
}

bool FilterController::ClientDataSet1FilterRecord(const dataset::RecordAccess& record) const {
    if (!form_.State().PicturesOnly) return true;
    return PictureFieldPasses(record.Text(pictureField_));
}

void FilterController::ApplyFilter() {
    SessionState& state = form_.State();
    if (!state.DatabaseOpen) return;
    if (!form_.DataSource1->CheckEdits()) return;

    state.FilterText.clear();
    if (form_.RadioGroup1->ItemIndex() != 0) {
        state.FilterText = FromQString(form_.Edit21->text());
    } else {
        std::array<std::optional<std::string>, kUserFields> boxes;
        for (int i = 0; i < kUserFields; ++i) {
            const QLineEdit* box = form_.FieldRowAt(i).FilterBox;
            // The box's own flag, whether or not the window is on screen.
            if (i < 2 || box->isVisibleTo(form_.Panel1))
                boxes[static_cast<std::size_t>(i)] = FromQString(box->text());
        }
        state.FilterText = BuildStandardFilter(boxes, form_.RadioGroup2->ItemIndex() == 1);
    }

    state.PicturesOnly = false;
    try {
        ApplyFilterExpression(form_.ClientDataSet1, state.FilterText);
    } catch (const dataset::FilterSyntaxError&) {
        form_.Dialogs().Message(MessageKind::Error, Text(TextId::FilterArgumentNotValid, state.LanguageFlag),
                                MessageButtons::Ok);
    } catch (const dataset::DatasetError& e) {
        form_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }

    state.FilterActive = true;
    form_.BitBtn19->hide();
    form_.BitBtn21->show();
    form_.BitBtn17->show();
    form_.BitBtn23->hide();
    ShowRecordCount();
    SetFilteredLook(true);
}

bool FilterController::FilteringOff() {
    if (!form_.DataSource1->CheckEdits()) return false;
    form_.State().FilterText.clear();
    try {
        RemoveFilterExpression(form_.ClientDataSet1);
    } catch (const dataset::DatasetError& e) {
        form_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }
    return true;
}

void FilterController::RemoveFilter() {
    if (!FilteringOff()) return;
    form_.State().FilterActive = false;
    form_.BitBtn19->show();
    form_.BitBtn21->hide();
    ShowRecordCount();
    SetFilteredLook(false);
}

void FilterController::ClearFilterBoxes() {
    for (int i = 0; i < kUserFields; ++i) form_.FieldRowAt(i).FilterBox->clear();
    form_.Edit21->clear();
}

void FilterController::ShowPicturesOnly() {
    SessionState& state = form_.State();
    if (!state.DatabaseOpen) return;
    if (!form_.DataSource1->CheckEdits()) return;

    state.PicturesOnly = true;
    state.FilterActive = false;
    const int picture = form_.ClientDataSet1.FieldIndex("F23");
    // A data file without the picture field has no picture in any record.
    pictureField_ = picture >= 0 ? picture : form_.ClientDataSet1.FieldCount();
    try {
        ApplyFilterExpression(form_.ClientDataSet1, kPicturesOnlyExpression);
    } catch (const std::runtime_error& e) {
        form_.Dialogs().Message(MessageKind::Error, e.what(), MessageButtons::Ok);
    }

    form_.BitBtn19->show();
    form_.BitBtn21->hide();
    form_.BitBtn17->hide();
    form_.BitBtn23->show();
    ShowRecordCount();
    SetFilteredLook(true);
}

void FilterController::ShowAllRecords() {
    if (!FilteringOff()) return;
    form_.State().PicturesOnly = false;
    form_.BitBtn17->show();
    form_.BitBtn23->hide();
    ShowRecordCount();
    SetFilteredLook(false);
}

void FilterController::SelectFilterMode() {
    if (!form_.State().DatabaseOpen) return;
    if (form_.RadioGroup1->ItemIndex() == 0) {
        StandardModeChosen();
        return;
    }
    for (int i = 0; i < kUserFields; ++i) form_.FieldRowAt(i).FilterBox->hide();
    form_.Label23->show();
    form_.Edit21->show();
}

void FilterController::StandardModeChosen() {
    if (form_.State().DatabaseOpen) ShowFilterBoxes();
    form_.Label23->hide();
    form_.Edit21->hide();
}

void FilterController::ShowFilterBoxes() {
    // Boxes of undefined fields stay hidden.
    for (int i = 0; i < kUserFields; ++i) {
        const FieldRow& row = form_.FieldRowAt(i);
        if (!row.Label->text().isEmpty()) row.FilterBox->show();
    }
}

void FilterController::ShowRecordCount() {
    SessionState& state = form_.State();
    state.RecordCount = form_.ClientDataSet1.RecordCount();
    form_.Edit2->setText(QString::number(state.RecordCount));
}

void FilterController::SetFilteredLook(bool filtered) {
    if (filtered) {
        SetBoxColours(form_.Edit2, Qt::red, Qt::white);
        QPalette window;
        window.setColor(QPalette::Window, kFilterColour);
        form_.setPalette(window);
    } else {
        SetBoxColours(form_.Edit2, Qt::white, Qt::black);
        // The colours of the application (its skin), as the close leaves them.
        form_.setPalette(QPalette());
    }
}

}  // namespace morvane::finding
