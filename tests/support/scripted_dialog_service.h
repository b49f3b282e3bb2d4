#pragma once
// Dialogs for tests: answers come from queues, every request is recorded, and
// a question with no queued answer throws instead of waiting for a user.
#include <deque>
#include <functional>
#include <vector>

#include "base/dialog_service.h"

namespace morvane {

class ScriptedDialogService : public DialogService {
public:
    struct MessageRecord {
        MessageKind Kind;
        std::string Text;
        MessageButtons Buttons;
        DialogAnswer Answer;
    };
    struct FileRecord {
        bool Save;
        FileChoice Choice;
    };

    // Boxes with a single button answer it by themselves; the others take the
    // next queued answer, which must be one of their buttons.
    void QueueAnswer(DialogAnswer answer) { answers_.push_back(answer); }
    // The next chooser returns this path (a path string), or is cancelled.
    void QueueFileName(const std::string& path) { fileNames_.emplace_back(path); }
    void QueueFileCancel() { fileNames_.emplace_back(std::nullopt); }
    // The next password box returns this key, or is cancelled.
    void QueuePassword(const std::string& key) { passwords_.emplace_back(key); }
    void QueuePasswordCancel() { passwords_.emplace_back(std::nullopt); }

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override;
    std::optional<std::string> OpenFileName(const FileChoice& choice) override;
    std::optional<std::string> SaveFileName(const FileChoice& choice) override;
    std::optional<std::string> AskPassword(const std::string& prompt, int maxLength) override;
    void SetLanguage(char languageFlag) override { language_ = languageFlag; }
    void Beep(BeepKind kind) override { beeps_.push_back(kind); }
    // Both run OnProcessEvents, where a test plays the user's clicks during a
    // long command.
    void ProcessEvents() override;
    void Sleep(int milliseconds) override;

    std::function<void()> OnProcessEvents;

    const std::vector<MessageRecord>& Messages() const { return messages_; }
    const std::vector<FileRecord>& FileRequests() const { return files_; }
    const std::vector<BeepKind>& Beeps() const { return beeps_; }
    // The prompts of the password boxes shown.
    const std::vector<std::string>& PasswordPrompts() const { return passwordPrompts_; }
    char Language() const { return language_; }
    int ProcessEventsCount() const { return processEventsCount_; }
    int SleptMilliseconds() const { return slept_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    std::size_t PendingFileNames() const { return fileNames_.size(); }
    void ClearTranscript();

private:
    std::optional<std::string> NextFileName(bool save, const FileChoice& choice);

    std::deque<DialogAnswer> answers_;
    std::deque<std::optional<std::string>> fileNames_;
    std::vector<MessageRecord> messages_;
    std::vector<FileRecord> files_;
    std::vector<BeepKind> beeps_;
    std::deque<std::optional<std::string>> passwords_;
    std::vector<std::string> passwordPrompts_;
    char language_ = '\0';
    int processEventsCount_ = 0;
    int slept_ = 0;
};

}  // namespace morvane
