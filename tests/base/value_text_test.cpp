/*
 * Checks how numbers and dates become display text, and how progress is paced and ended. Numbers
 * take the decimal sign of the language, while dates are day first in both. ProgressPacer turns
 * step counts into percentages for a ScriptedProgress, which records them and can ask for a stop.
 */
#include "base/value_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/progress.h"
#include "support/scripted_progress.h"

using namespace morvane;

TEST(ValueText, NumbersInBothLanguages) {
    struct Case {
        double value;
        const char* french;
        const char* english;
    };
    // As a double, 0.1 + 0.2 is 0.30000000000000004; at 15 significant digits the tail falls away
    // and 0.3 remains. 0.00012 keeps plain notation, whereas 1.5e-7 and 1e15 go over to an
    // exponent.
    const Case cases[] = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {12.5, "12,5", "12.5"},
        {12.50, "12,5", "12.5"},  // no zeros beyond the value's own decimals
        {-3, "-3", "-3"},
        {1234567.25, "1234567,25", "1234567.25"},  // no thousands separator
        {0.1 + 0.2, "0,3", "0.3"},                 // 15 significant digits
        {0.00012, "0,00012", "0.00012"},
        {1e15, "1E15", "1E15"},
        {1.5e-7, "1,5E-7", "1.5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText(c.value, 'F'), c.french) << c.value;
        EXPECT_EQ(NumberText(c.value, 'E'), c.english) << c.value;
    }
}

TEST(ValueText, DatesDayFirstAndImpossibleDatesEmpty) {
    EXPECT_EQ(DateText(2024, 2, 29, 'F'), "29/02/2024");
    EXPECT_EQ(DateText(2024, 2, 29, 'E'), "29/02/2024");
    EXPECT_EQ(DateText(987, 7, 4, 'E'), "04/07/0987");
    // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000, tested below, is one.
    for (auto [y, m, d] : {std::array{2023, 2, 29}, std::array{1900, 2, 29}, std::array{2024, 13, 1},
                           std::array{0, 1, 1}, std::array{2024, 4, 31}, std::array{2024, 1, 0}})
        EXPECT_EQ(DateText(y, m, d, 'F'), "") << y << '-' << m << '-' << d;
    EXPECT_EQ(DateText(2000, 2, 29, 'F'), "29/02/2000");

    EXPECT_EQ(DateTimeText(2021, 12, 31, 23, 59, 7, 'F'), "31/12/2021 23:59:07");
    // Midnight drops the time from the text, whereas hour 24 empties the whole text.
    EXPECT_EQ(DateTimeText(2021, 12, 31, 0, 0, 0, 'E'), "31/12/2021");
    EXPECT_EQ(DateTimeText(2021, 12, 31, 24, 0, 0, 'E'), "");
}

TEST(ProgressPacer, AdvancesOnEachNewPercentAndPassesTheStop) {
    ScriptedProgress progress;
    // An hour does not pass during the test, so only a change of percentage brings a report.
    ProgressPacer pacer(progress, 4, std::chrono::hours(1));
    for (std::uint64_t done = 1; done <= 4; ++done) EXPECT_FALSE(pacer.Step(done));
    EXPECT_EQ(progress.Percents(), (std::vector<int>{25, 50, 75, 100}));

    ScriptedProgress stopping;
    // Counts advances, not steps: rows 2 to 9 stay at 0% and send none.
    stopping.StopAtAdvance(2);
    ProgressPacer second(stopping, 1000, std::chrono::hours(1));
    bool stopped = false;
    std::uint64_t done = 0;
    while (!stopped && done < 1000) stopped = second.Step(++done);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(done, 10u);  // 0% at the first row, 1% at the tenth: stopped there

    // Without an interval every step reports, whether the percentage moved or not.
    ScriptedProgress eager;
    ProgressPacer everyStep(eager, 1000, std::chrono::steady_clock::duration::zero());
    for (std::uint64_t step = 1; step <= 3; ++step) EXPECT_FALSE(everyStep.Step(step));
    EXPECT_EQ(eager.Percents(), (std::vector<int>{0, 0, 0}));

    ScriptedProgress empty;
    // A total of zero must not become a divisor; the one step reports 0%.
    ProgressPacer none(empty, 0, std::chrono::hours(1));
    EXPECT_FALSE(none.Step(0));
    EXPECT_EQ(empty.Percents(), (std::vector<int>{0}));
}

TEST(ProgressScope, EndsOnEveryWayOut) {
    ScriptedProgress progress;
    try {
        // The scope is destroyed while the exception unwinds, before the handler, so the progress
        // has ended when the checks run.
        ProgressScope scope(progress, "Importing...");
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(progress.Captions(), (std::vector<std::string>{"Importing..."}));
    EXPECT_FALSE(progress.Running());
}
