#include "storage/session_controller.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "base/dialog_service.h"
#include "base/texts.h"
#include "finding/filter_controller.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "shell/Morvanefp.h"
#include "view/record_view_controller.h"

namespace morvane::storage {

SessionController::SessionController(TForm1& form)
    : QObject(&form),
      form_(form),
      session_(std::make_unique<DatabaseSession>(form.State(), form.ClientDataSet1, form.Dialogs(), *this)) {
    connect(form_.ToolButton1, &QToolButton::clicked, this, &SessionController::ToolButton1Click);
    connect(form_.ToolButton11, &QToolButton::clicked, this, &SessionController::ToolButton11Click);
    connect(form_.ToolButton22, &QToolButton::clicked, this, &SessionController::ToolButton22Click);
    connect(form_.ToolButton7, &QToolButton::clicked, this, &SessionController::ToolButton7Click);
}

SessionController::~SessionController() {
    while (busy_ > 0) SetBusyCursor(false);
}

void SessionController::ToolButton1Click() {
    session_->OpenDatabase();
}

void SessionController::ToolButton11Click() {
    // Text a number field refused would otherwise be dropped by the save.
    if (!form_.DataSource1->CheckEdits()) return;
    session_->SaveDatabase();
}

void SessionController::ToolButton22Click() {
    session_->CloseDatabase();
}

void SessionController::ToolButton7Click() {
    session_->QuitProgram();
}

bool SessionController::FormClose() {
    return session_->FormClose();
}

bool SessionController::CloseOpenDatabase() {
    return session_->CloseOpenDatabase();
}

OpenOutcome SessionController::OpenDatabaseFile(const std::string& path) {
    return session_->OpenDatabase(path);
}

std::string SessionController::KeyText() {
    return FromQString(form_.Edit14->text());
}

std::optional<std::string> SessionController::ChooseDatabaseToOpen(const std::string& title,
                                                                   const std::string& filter,
                                                                   const std::string& folder) {
    FileChoice choice;
    choice.Title = title;
    choice.Filter = filter;
    choice.InitialFolder = folder;
    return form_.Dialogs().OpenFileName(choice);
}

void SessionController::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busy_;
    } else if (busy_ > 0) {
        QApplication::restoreOverrideCursor();
        --busy_;
    }
}

void SessionController::HideSearchContinuation(bool showDatabaseSearch) {
    form_.BitBtn25->hide();
    form_.BitBtn26->hide();
    if (showDatabaseSearch) form_.BitBtn24->show();
}

void SessionController::PrepareForClose() {
    form_.RadioGroup1->SetItemIndex(0);
    form_.RadioGroup1->setEnabled(false);
    form_.Image2->hide();
}

void SessionController::ResetAfterClose() {
    form_.RecordView().ClearRecordView();
    for (QToolButton* off : {form_.ToolButton14, form_.ToolButton17, form_.ToolButton13, form_.ToolButton9,
                             form_.ToolButton16, form_.ToolButton10, form_.ToolButton21})
        off->setEnabled(false);
    for (QWidget* hidden : std::initializer_list<QWidget*>{form_.OpenOtherPictures, form_.Edit1, form_.Edit15,
                                                           form_.Label21, form_.Label22, form_.BitBtn18,
                                                           form_.BitBtn24, form_.Label31, form_.Label14})
        hidden->hide();
    for (QLineEdit* box : {form_.Edit1, form_.Edit2, form_.Edit15, form_.Edit22}) box->clear();
    ResetFilterLook();
    form_.ToolButton13->setToolTip(
        ToQString(Text(TextId::PreviewHintAfterClose, form_.State().LanguageFlag)));
}

void SessionController::ResetFilterLook() {
    form_.BitBtn19->show();
    form_.BitBtn17->show();
    form_.BitBtn21->hide();
    form_.BitBtn23->hide();
    form_.Filtering().SetFilteredLook(false);
}

void SessionController::SetCaption(const std::string& caption) {
    form_.setWindowTitle(ToQString(caption));
}

void SessionController::SetGridFixedColour(bool ciphered) {
    form_.DBGrid1->SetFixedColor(ciphered ? QColor(Qt::yellow) : QColor());
}

void SessionController::EnableSave(bool enabled) {
    form_.ToolButton11->setEnabled(enabled);
}

void SessionController::EnableSaveWidths(bool enabled) {
    form_.ToolButton19->setEnabled(enabled);
}

void SessionController::EnableRetype(bool enabled) {
    form_.ToolButton10->setEnabled(enabled);
}

void SessionController::SetUpRecordView(const ParameterSummary& parameters) {
    form_.RecordView().SetUpRecordView(parameters);
}

void SessionController::ShowRecordCount(int count) {
    form_.Edit2->setText(QString::number(count));
}

void SessionController::ShowOpened() {
    for (QToolButton* on : {form_.ToolButton14, form_.ToolButton17, form_.ToolButton13, form_.ToolButton9,
                            form_.ToolButton16, form_.ToolButton21})
        on->setEnabled(true);
    for (QWidget* shown :
         std::initializer_list<QWidget*>{form_.OpenOtherPictures, form_.Edit1, form_.Edit15, form_.Label21,
                                         form_.Label22, form_.BitBtn18, form_.BitBtn24})
        shown->show();
    form_.RadioGroup1->setEnabled(true);
}

void SessionController::ResetFiltering() {
    for (int i = 0; i < kUserFieldCount; ++i) form_.FieldRowAt(i).FilterBox->clear();
    ResetFilterLook();
}

void SessionController::CloseMainWindow() {
    form_.close();
}

}  // namespace morvane::storage
