#pragma once
// The main window's side of the database session: the open, save, close and
// quit commands of the toolbar, and the window steps the session asks for,
// carried out on the window's controls.
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "storage/database_session.h"

namespace morvane {
class TForm1;
}

namespace morvane::storage {

class SessionController : public QObject, public SessionView {
    Q_OBJECT
public:
    explicit SessionController(TForm1& form);
    ~SessionController() override;

    DatabaseSession& Session() { return *session_; }

    void ToolButton1Click();
    void ToolButton11Click();
    void ToolButton22Click();
    void ToolButton7Click();
    // The window's close event; false keeps the program running.
    bool FormClose();
    bool CloseOpenDatabase();
    // The open command with the file already chosen (command line).
    OpenOutcome OpenDatabaseFile(const std::string& path);

    // SessionView
    std::string KeyText() override;
    std::optional<std::string> ChooseDatabaseToOpen(const std::string& title, const std::string& filter,
                                                    const std::string& folder) override;
    void SetBusyCursor(bool busy) override;
    void HideSearchContinuation(bool showDatabaseSearch) override;
    void PrepareForClose() override;
    void ResetAfterClose() override;
    void SetCaption(const std::string& caption) override;
    void SetGridFixedColour(bool ciphered) override;
    void EnableSave(bool enabled) override;
    void EnableSaveWidths(bool enabled) override;
    void EnableRetype(bool enabled) override;
    void SetUpRecordView(const ParameterSummary& parameters) override;
    void ShowRecordCount(int count) override;
    void ShowOpened() override;
    void ResetFiltering() override;
    void CloseMainWindow() override;

private:
    void ResetFilterLook();

    TForm1& form_;
    std::unique_ptr<DatabaseSession> session_;
    int busy_ = 0;
};

}  // namespace morvane::storage
