#pragma once
// The steps the database session asks of the main window, each carried out by
// the controller that owns the controls it changes. The one place that knows
// which subsystem does what when a database opens or closes.
#include "storage/database_session.h"

namespace morvane {

class MainWindow;

class SessionSteps : public storage::SessionView {
public:
    explicit SessionSteps(MainWindow& form) : form_(form) {}
    ~SessionSteps() override;
    SessionSteps(const SessionSteps&) = delete;
    SessionSteps& operator=(const SessionSteps&) = delete;

    std::string KeyText() override;
    bool AskKey(const std::string& prompt) override;
    std::optional<std::string> ChooseDatabaseToOpen(const std::string& title, const std::string& filter,
                                                    const std::string& folder) override;
    void SetBusyCursor(bool busy) override;
    void HideSearchContinuation(bool showDatabaseSearch) override;
    void PrepareForClose() override;
    void ResetAfterClose() override;
    void SetCaption(const std::string& caption, const std::string& path) override;
    void SetGridFixedColour(bool ciphered) override;
    void EnableSave(bool enabled) override;
    void EnableSaveWidths(bool enabled) override;
    void EnableRetype(bool enabled) override;
    void ShowRecordCount(int count) override;
    void ShowOpenedDatabase(const storage::OpenedDatabase& opened) override;
    void CloseMainWindow() override;

private:
    MainWindow& form_;
    int busy_ = 0;
};

}  // namespace morvane
