/*
 * Turns the session's requests into calls on the main window and its controllers, and holds no
 * database state itself. Most methods forward a single call; opening and closing fan out to
 * several controllers in a fixed order. The state kept here is a count of busy cursors set but not
 * yet restored, which the destructor brings back to zero. Closing is split into PrepareForClose
 * and ResetAfterClose, and ShowOpenedDatabase is their counterpart, filling the window from one
 * OpenedDatabase value.
 */
#include "shell/session_steps_qt.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "base/texts.h"
#include "definition/definition_controller.h"
#include "exchange/exchange_controller.h"
#include "exchange/spreadsheet_controller.h"
#include "finding/filter_controller.h"
#include "finding/search_controller.h"
#include "platform/ui/qt_text.h"
#include "reports/report_controller.h"
#include "shell/main_window.h"
#include "storage/session_controller.h"
#include "view/field_editor_controller.h"
#include "view/picture_controller.h"
#include "view/record_view_controller.h"

namespace morvane {

// Qt keeps override cursors on an application-wide stack that outlives this object, so each one
// still set here has to be popped or the wait cursor would stay.
SessionSteps::~SessionSteps() {
    while (busy_ > 0) SetBusyCursor(false);
}

std::string SessionSteps::KeyText() {
    return form_.Session().KeyText();
}

bool SessionSteps::AskKey(const std::string& prompt) {
    return form_.Session().AskKey(prompt);
}

std::optional<std::string> SessionSteps::ChooseDatabaseToOpen(const std::string& title,
                                                              const std::string& filter,
                                                              const std::string& folder) {
    FileChoice choice;
    choice.Title = title;
    choice.Filter = filter;
    choice.InitialFolder = folder;
    return form_.Dialogs().OpenFileName(choice);
}

// Calls nest: true, true, false leaves busy_ at 1 and the wait cursor showing. A false without a
// matching true does nothing, so it cannot pop an override cursor set by other code.
void SessionSteps::SetBusyCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busy_;
    } else if (busy_ > 0) {
        QApplication::restoreOverrideCursor();
        --busy_;
    }
}

void SessionSteps::HideSearchContinuation(bool showDatabaseSearch) {
    form_.Searching().HideContinuation(showDatabaseSearch);
}

void SessionSteps::PrepareForClose() {
    form_.FieldEditor().DatabaseClosed();
    form_.Filtering().ResetMode();
    form_.welcomePicture->hide();
}

// Six controllers get DatabaseClosed here or DatabaseOpened in ShowOpenedDatabase; one that needs
// both must be added to both lists.
void SessionSteps::ResetAfterClose() {
    form_.RecordView().ClearRecordView();
    form_.Definition().DatabaseClosed();
    form_.Searching().DatabaseClosed();
    form_.Filtering().ResetLook();
    form_.Exchange().DatabaseClosed();
    form_.Spreadsheet().DatabaseClosed();
    form_.Pictures().DatabaseClosed();
    form_.Reporting().DatabaseClosed();
}

void SessionSteps::SetCaption(const std::string& caption, const std::string& path) {
    // With an empty path the caption is shown as it is. Otherwise every "%s" in it becomes the
    // path.
    QString title = ToQString(caption);
    // Not FillInPath: a title shows every character of the path, not only
    // those of Windows-1252.
    if (!path.empty()) title.replace(QStringLiteral("%s"), PathToQString(path));
    form_.setWindowTitle(title);
}

void SessionSteps::SetGridFixedColour(bool ciphered) {
    form_.RecordView().SetGridFixedColour(ciphered);
}

void SessionSteps::EnableSave(bool enabled) {
    form_.Session().EnableSave(enabled);
}

void SessionSteps::EnableSaveWidths(bool enabled) {
    form_.RecordView().EnableSaveWidths(enabled);
}

void SessionSteps::EnableRetype(bool enabled) {
    form_.Definition().EnableRetype(enabled);
}

void SessionSteps::ShowRecordCount(int count) {
    form_.RecordView().ShowRecordCount(count);
}

void SessionSteps::ShowOpenedDatabase(const storage::OpenedDatabase& opened) {
    SetGridFixedColour(opened.ciphered);
    SetCaption(opened.caption, opened.dataFilePath);
    form_.RecordView().SetUpRecordView(opened.parameters);
    form_.Session().EnableSave(opened.saveEnabled);
    form_.RecordView().ShowRecordCount(opened.recordCount);
    form_.RecordView().EnableSaveWidths(true);
    form_.Definition().EnableRetype(opened.retypeEnabled);
    form_.Definition().DatabaseOpened();
    form_.Searching().DatabaseOpened();
    form_.Filtering().EnableMode();
    form_.Exchange().DatabaseOpened();
    form_.Spreadsheet().DatabaseOpened();
    form_.Pictures().DatabaseOpened();
    form_.Reporting().DatabaseOpened();
    // Comes after the controllers have been told of the opened database and after EnableMode has
    // run.
    form_.Filtering().Reset();
}

void SessionSteps::CloseMainWindow() {
    form_.close();
}

}  // namespace morvane
