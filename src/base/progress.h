#pragma once
// Long imports and exports show a caption and a percentage, offer an abandon
// button, and look at that button between batches of rows. The main window
// shows them under the grid, morvane-cli on a terminal line, tests record them.
#include <chrono>
#include <cstdint>
#include <string>

namespace morvane {

class Progress {
public:
    virtual ~Progress() = default;

    // The work starts: caption shown, percentage 0, abandon offered, and an
    // abandon asked for before now forgotten. Caption is Windows-1252.
    virtual void Begin(const std::string& caption) = 0;
    // Shows percent (0..100) and lets pending events run; true when the user
    // asked to stop.
    [[nodiscard]] virtual bool Advance(int percent) = 0;
    // Caption, percentage and abandon put away, whatever the outcome.
    virtual void End() = 0;
};

// Nobody watching and nobody to stop the work.
class NoProgress final : public Progress {
public:
    void Begin(const std::string&) override {}
    bool Advance(int) override { return false; }
    void End() override {}
};

// Begin at construction and End on every way out.
class ProgressScope {
public:
    ProgressScope(Progress& progress, const std::string& caption) : progress_(progress) {
        progress_.Begin(caption);
    }
    ~ProgressScope() { progress_.End(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& progress_;
};

// Asks Progress::Advance whenever the percentage changes, and otherwise once
// per interval, so that a loop over millions of small rows keeps the window
// responsive without paying an event round per row.
class ProgressPacer {
public:
    static constexpr std::chrono::milliseconds kInterval{40};

    ProgressPacer(Progress& progress, std::uint64_t total,
                  std::chrono::steady_clock::duration interval = kInterval)
        : progress_(progress), total_(total), interval_(interval) {}

    // done of total is finished; true when the user asked to stop.
    [[nodiscard]] bool Step(std::uint64_t done) {
        const int percent = total_ == 0 ? 0 : static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
        const auto now = std::chrono::steady_clock::now();
        if (percent == percent_ && now - last_ < interval_) return false;
        percent_ = percent;
        last_ = now;
        return progress_.Advance(percent);
    }

private:
    Progress& progress_;
    std::uint64_t total_;
    std::chrono::steady_clock::duration interval_;
    int percent_ = -1;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace morvane
