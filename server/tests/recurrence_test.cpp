// Reminder fire times: days ahead, local time of day, and the step to the next occurrence.
#include "calendar.h"

#include <gtest/gtest.h>

using namespace mirelune::cal;

namespace {

// Converts a Shanghai wall time to epoch seconds through the day number. It reads the process time
// zone, so the case table must be built after useTimeZone.
int64_t at(int y, int m, int d, int hh, int mm) { return fromLocal(jdFromCivil(y, m, d), hh * 3600 + mm * 60); }

// anchorYear is fixed at 2030 for every rule; callers pass no year for yearly dates.
DateRule solar(std::optional<int> y, int m, int d, Repeat r = Repeat::None, int interval = 0) {
    DateRule x;
    x.year = y;
    x.month = m;
    x.day = d;
    x.repeat = r;
    x.interval = interval;
    x.anchorYear = 2030;
    return x;
}

} // namespace

TEST(Recurrence, NextFireTimes) {
    useTimeZone("Asia/Shanghai");
    struct Case {
        const char *name;
        DateRule rule;
        int daysAhead;
        int secOfDay;
        int64_t after;
        std::optional<int64_t> expected;
    };
    // Worked case: the March 10 event with 3 days ahead fires on March 7 at 09:00. For January 2
    // with 5 days ahead, the next occurrence after March 1, 2030 is January 2, 2031, so the
    // reminder lands on December 28, 2030.
    const std::vector<Case> cases = {
        {"three days ahead", solar(2030, 3, 10), 3, 9 * 3600, at(2030, 3, 1, 10, 0), at(2030, 3, 7, 9, 0)},
        {"fire time is exclusive", solar(2030, 3, 10), 3, 9 * 3600, at(2030, 3, 7, 9, 0), std::nullopt},
        {"one second before", solar(2030, 3, 10), 3, 9 * 3600, at(2030, 3, 7, 9, 0) - 1, at(2030, 3, 7, 9, 0)},
        {"same day, time passed: next year", solar(std::nullopt, 3, 1), 0, 8 * 3600, at(2030, 3, 1, 10, 0), at(2031, 3, 1, 8, 0)},
        {"same day, time ahead", solar(std::nullopt, 3, 1), 0, 11 * 3600, at(2030, 3, 1, 10, 0), at(2030, 3, 1, 11, 0)},
        {"ahead across a year end", solar(std::nullopt, 1, 2), 5, 20 * 3600, at(2030, 3, 1, 10, 0), at(2030, 12, 28, 20, 0)},
        {"daily, time passed today", solar(2030, 1, 1, Repeat::Daily), 0, 8 * 3600, at(2030, 3, 1, 10, 0), at(2030, 3, 2, 8, 0)},
        {"past one-off never fires", solar(2029, 1, 1), 0, 8 * 3600, at(2030, 3, 1, 10, 0), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The search is strictly after c.after: a reminder exactly at 09:00 is not found from
        // 09:00, but it is found from one second earlier.
        EXPECT_EQ(nextFireAfter(c.rule, c.daysAhead, c.secOfDay, c.after), c.expected);
    }
    // Wall time is Shanghai's: 09:00 there is 01:00 UTC.
    EXPECT_EQ(at(2030, 3, 7, 9, 0) % 86400, 3600);
}

TEST(Recurrence, LunarDatesFromTheTable) {
    struct Case {
        int y, m, d;
        std::optional<int> jd;
    };
    // A negative month yields a date only in a year whose table has one: 2031 gives April 22,
    // while 2030 gives none. Day 30 of the 2030 first month and any 2101 date also give none.
    const std::vector<Case> cases = {
        {2025, 1, 1, jdFromCivil(2025, 1, 29)},
        {2030, 8, 15, jdFromCivil(2030, 9, 12)},
        {2031, -3, 1, jdFromCivil(2031, 4, 22)},
        {2030, -3, 1, std::nullopt},
        {2030, 1, 30, std::nullopt},
        {2101, 1, 1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "/" + std::to_string(c.m) + "/" + std::to_string(c.d));
        EXPECT_EQ(lunarToJd(c.y, c.m, c.d), c.jd);
    }
}
