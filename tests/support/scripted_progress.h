#pragma once
// Progress for tests: records what a long operation showed, and plays the
// abandon button at a chosen moment.
#include <functional>
#include <string>
#include <vector>

#include "base/progress.h"

namespace morvane {

class ScriptedProgress final : public Progress {
public:
    // The n-th call of Advance (1 for the first) answers "stop"; 0 never does.
    void StopAtAdvance(int n) { stopAt_ = n; }
    // Runs inside every Advance, where a test plays other clicks.
    std::function<void()> OnAdvance;
    // Runs inside every Begin, once the caption is recorded.
    std::function<void()> OnBegin;

    void Begin(const std::string& caption) override {
        captions_.push_back(caption);
        ++begun_;
        if (OnBegin) OnBegin();
    }
    bool Advance(int percent) override {
        percents_.push_back(percent);
        if (OnAdvance) OnAdvance();
        return stopAt_ > 0 && static_cast<int>(percents_.size()) >= stopAt_;
    }
    void End() override { ++ended_; }

    const std::vector<std::string>& Captions() const { return captions_; }
    const std::vector<int>& Percents() const { return percents_; }
    int BeginCount() const { return begun_; }
    int EndCount() const { return ended_; }
    bool Running() const { return begun_ > ended_; }

private:
    int stopAt_ = 0;
    std::vector<std::string> captions_;
    std::vector<int> percents_;
    int begun_ = 0;
    int ended_ = 0;
};

}  // namespace morvane
