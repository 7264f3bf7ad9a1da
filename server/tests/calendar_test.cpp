// Calendar dots and day lists for lunar and repeating events, across month ends and leap months.
#include "calendar.h"
#include "test_server.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// Asks for the days of one month that have at least one event, and returns them in the order the
// server lists them. EXPECT is used rather than ASSERT, so a bad status or an echoed year or month
// that differs is reported and the days are still read. With daily left true, every-day events are
// counted as well.
std::vector<int> days(TestServer &s, const std::string &token, int y, int m, bool daily = true) {
    auto r = s.get("/api/event/calendar/days?year=" + std::to_string(y) + "&month=" + std::to_string(m) +
                       "&showDailyData=" + (daily ? "true" : "false"),
                   token);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["year"], y);
    EXPECT_EQ(r.json["month"], m);
    return r.json["days"].get<std::vector<int>>();
}

// Returns the titles of one day's events in the order of the answer, with every-day events
// included. Callers compare the whole vector, so a change in the server's ordering fails them just
// as a missing title would.
std::vector<std::string> dayTitles(TestServer &s, const std::string &token, int y, int m, int d) {
    auto r = s.get("/api/event/calendar/events?year=" + std::to_string(y) + "&month=" + std::to_string(m) +
                       "&day=" + std::to_string(d) + "&showDailyData=true",
                   token);
    EXPECT_EQ(r.status, 200) << r.body;
    std::vector<std::string> t;
    for (const auto &e : r.json) t.push_back(e["title"]);
    return t;
}

// One event, the month to look at, and the days that should carry a dot there. The days are
// written in ascending order and compared as a vector, so both the order and the count must match.
struct Case {
    const char *name;
    Json event;
    int year, month;
    std::vector<int> expected;
};

} // namespace

// Worked example for every 3 days from 30 January: 30 + 3 crosses 31 January and 1 February to
// land on 2 February, then 5, 8 and so on up to 26. The next step, 1 March, is outside February.
// Every 2 weeks from 28 January gives 11 and 25 March. Every 2 months from 15 January skips April
// and hits 15 May.
TEST(Calendar, DotsPerRule) {
    // Dates from the lunar month table: 2030 lunar 1 has 29 days and 2 starts on 4 March;
    // 2031 has a leap third month (22 April); lunar 12 of 2030 has 29 days.
    const std::vector<Case> cases = {
        {"lunar yearly, 2-1 crosses into March", lunarEvent("二月初一", std::nullopt, 2, 1, "YEARLY"), 2030, 3, {4}},
        {"lunar without year, day 30 of a 29-day month", lunarEvent("正月三十", std::nullopt, 1, 30), 2030, 3, {3}},
        {"lunar 12-30 in a short 12th month", lunarEvent("除夕", std::nullopt, 12, 30), 2031, 1, {22}},
        {"lunar 12-30 in a long 12th month", lunarEvent("除夕", std::nullopt, 12, 30), 2030, 2, {2}},
        {"leap month in a year that has it", lunarEvent("闰三月初五", std::nullopt, -3, 5), 2031, 4, {26}},
        {"ordinary month of the same year", lunarEvent("三月初五", std::nullopt, 3, 5), 2031, 3, {27}},
        {"leap month falls back in a year without it", lunarEvent("闰三月初五", std::nullopt, -3, 5), 2030, 4, {7}},
        {"leap-month one-off with year", lunarEvent("一次", 2031, -3, 1), 2031, 4, {22}},
        {"leap-month one-off, other years empty", lunarEvent("一次", 2031, -3, 1), 2032, 4, {}},
        {"lunar monthly day 30 clamps in short months", lunarEvent("月末", 2030, 2, 30, "MONTHLY"), 2030, 5, {1, 31}},
        {"solar monthly on the 31st", solarEvent("月底", 2030, 1, 31, "MONTHLY"), 2030, 4, {30}},
        {"solar monthly on the 31st in February", solarEvent("月底", 2030, 1, 31, "MONTHLY"), 2032, 2, {29}},
        {"every 2 months skips a month", solarEvent("双月", 2030, 1, 15, "MONTHLY", 2), 2030, 4, {}},
        {"every 2 months hits the next", solarEvent("双月", 2030, 1, 15, "MONTHLY", 2), 2030, 5, {15}},
        {"weekly across a month end", solarEvent("周会", 2030, 1, 28, "WEEKLY"), 2030, 2, {4, 11, 18, 25}},
        {"every 2 weeks", solarEvent("双周", 2030, 1, 28, "WEEKLY", 2), 2030, 3, {11, 25}},
        {"every 3 days across a month end", solarEvent("三天", 2030, 1, 30, "DAILY", 3), 2030, 2, {2, 5, 8, 11, 14, 17, 20, 23, 26}},
        {"daily starts on its date", solarEvent("每天", 2030, 4, 28, "DAILY"), 2030, 4, {28, 29, 30}},
        {"yearly 29 February in a common year", solarEvent("闰日", 2028, 2, 29, "YEARLY"), 2030, 2, {28}},
        {"every 2 years skips", solarEvent("体检", 2029, 6, 1, "YEARLY", 2), 2030, 6, {}},
        {"every 2 years hits", solarEvent("体检", 2029, 6, 1, "YEARLY", 2), 2031, 6, {1}},
        {"yearly without year shows in earlier years", solarEvent("生日", std::nullopt, 7, 7), 1990, 7, {7}},
        {"before the start date nothing", solarEvent("从明年起", 2031, 7, 7, "YEARLY"), 2030, 7, {}},
        {"one-off in the past", solarEvent("过去", 2029, 7, 7), 2029, 7, {7}},
    };
    // One server and one account serve all cases. Isolation between cases comes from deleting each
    // event before the next case starts.
    TestServer s;
    const std::string token = s.signUp("13822220001");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The id in the create answer is what the delete below needs.
        auto r = s.post("/api/event/create", c.event, token);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(days(s, token, c.year, c.month), c.expected);
        // One event at a time, so each case sees only its own dots.
        ASSERT_EQ(s.del("/api/event/delete/" + std::to_string(r.json["id"].get<int64_t>()), token).status, 200);
    }
}

// The lunar 8-15 event lands on 12 September 2030. With every-day events hidden, only it and the
// 10 September solar event leave dots. With them shown, all 30 days are marked.
TEST(Calendar, DayEventsAndDailySwitch) {
    TestServer s;
    const std::string token = s.signUp("13822220002");
    ASSERT_EQ(s.post("/api/event/create", solarEvent("每天吃药", 2030, 1, 1, "DAILY"), token).status, 200);
    ASSERT_EQ(s.post("/api/event/create", lunarEvent("中秋", std::nullopt, 8, 15), token).status, 200);
    ASSERT_EQ(s.post("/api/event/create", solarEvent("教师节", std::nullopt, 9, 10), token).status, 200);

    EXPECT_EQ(days(s, token, 2030, 9, false), (std::vector<int>{10, 12}));
    EXPECT_EQ(days(s, token, 2030, 9, true).size(), 30u);
    // The every-day event is listed before the lunar one, which matches the order in which they
    // were created.
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 12), (std::vector<std::string>{"每天吃药", "中秋"}));
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 11), (std::vector<std::string>{"每天吃药"}));
    // With showDailyData=false the every-day event drops out of the day's answer, leaving only the
    // lunar event, whose fields are checked next.
    auto r = s.get("/api/event/calendar/events?year=2030&month=9&day=12&showDailyData=false", token);
    ASSERT_EQ(r.json.size(), 1u);
    EXPECT_EQ(r.json[0]["lunarMonth"], 8);
    EXPECT_EQ(r.json[0]["lunarDay"], 15);
    // The event was created without a year, so the answer must leave the lunarYear field out
    // rather than fill it in.
    EXPECT_FALSE(r.json[0].contains("lunarYear"));
    // 30 February does not exist, so the day is refused with 400 instead of giving an empty list.
    EXPECT_EQ(s.get("/api/event/calendar/events?year=2030&month=2&day=30", token).status, 400);
}

// A day's answer is kept between requests; every kind of write must show in the next one.
TEST(Calendar, DayAnswerFollowsWrites) {
    TestServer s;
    const std::string token = s.signUp("13822220003");
    auto daily = s.post("/api/event/create", solarEvent("每天吃药", 2030, 1, 1, "DAILY"), token);
    auto once = s.post("/api/event/create", solarEvent("复诊", 2030, 9, 12), token);
    ASSERT_EQ(daily.status, 200);
    ASSERT_EQ(once.status, 200);
    const std::string dailyId = std::to_string(daily.json["id"].get<int64_t>());
    const std::string onceId = std::to_string(once.json["id"].get<int64_t>());
    // This first read puts the 12th into the kept answers, so every write after it must change
    // what is kept.
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 12), (std::vector<std::string>{"每天吃药", "复诊"}));

    // Only the title changes. The kept answer for the 12th must show the new title, not the old
    // one.
    ASSERT_EQ(s.put("/api/event/update/" + dailyId, solarEvent("每天散步", 2030, 1, 1, "DAILY"), token).status, 200);
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 12), (std::vector<std::string>{"每天散步", "复诊"}));

    // Moving the one-off must take it off the 12th and put it on the 13th. The next two checks
    // cover both sides.
    ASSERT_EQ(s.put("/api/event/update/" + onceId, solarEvent("复诊", 2030, 9, 13), token).status, 200);
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 12), (std::vector<std::string>{"每天散步"}));
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 13), (std::vector<std::string>{"每天散步", "复诊"}));

    ASSERT_EQ(s.del("/api/event/delete/" + dailyId, token).status, 200);
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 13), (std::vector<std::string>{"复诊"}));
    // A brand-new event must join a day that was already read before it existed. It is listed
    // after the older one.
    ASSERT_EQ(s.post("/api/event/create", solarEvent("拆线", 2030, 9, 13), token).status, 200);
    EXPECT_EQ(dayTitles(s, token, 2030, 9, 13), (std::vector<std::string>{"复诊", "拆线"}));
}

// The month view reads only the events that can fall in the month; every occurrence of every kind
// of event must still be found. Expected days come from the recurrence rules over all events.
TEST(Calendar, MonthViewFindsEveryOccurrence) {
    TestServer s;
    const std::string token = s.signUp("13912343333");
    const std::vector<Json> events = {
        lunarEvent("闰三月", std::nullopt, -3, 5, "YEARLY"),
        lunarEvent("三月", std::nullopt, 3, 5, "YEARLY"),
        lunarEvent("腊月三十", std::nullopt, 12, 30, "YEARLY"),
        lunarEvent("正月初一一次", 2031, 1, 1),
        lunarEvent("农历每月十五", 2030, 1, 15, "MONTHLY"),
        lunarEvent("农历隔年", 2030, 8, 15, "YEARLY", 2),
        lunarEvent("冬月无年", std::nullopt, 11, 20),
        solarEvent("二月二十九", 2028, 2, 29, "YEARLY"),
        solarEvent("每月三十一", 2030, 1, 31, "MONTHLY"),
        solarEvent("每季度", 2030, 2, 10, "MONTHLY", 3),
        solarEvent("每周", 2030, 3, 4, "WEEKLY"),
        solarEvent("隔周", 2030, 3, 5, "WEEKLY", 2),
        solarEvent("每三天", 2030, 3, 1, "DAILY", 3),
        solarEvent("每天", 2030, 3, 1, "DAILY"),
        solarEvent("一次", 2031, 7, 7),
        solarEvent("无年每年", std::nullopt, 12, 25),
        solarEvent("隔两年", 2029, 6, 1, "YEARLY", 3),
    };
    // Expected days are not written out by hand. They come from cal::nextOccurrence applied to
    // rules rebuilt from the same JSON that was posted, paired with the id the server gave each
    // event.
    std::vector<std::pair<int64_t, cal::DateRule>> rules;
    for (const auto &e : events) {
        auto r = s.post("/api/event/create", e, token);
        ASSERT_EQ(r.status, 200) << r.body;
        cal::DateRule rule;
        // An event counts as lunar exactly when its lunarMonth is a number. The lunar or solar
        // field names are then chosen to match.
        rule.lunar = e["lunarMonth"].is_number();
        const char *y = rule.lunar ? "lunarYear" : "solarYear";
        // Events without a year leave rule.year at its default, which is how they repeat in every
        // year.
        if (e[y].is_number()) rule.year = e[y].get<int>();
        rule.month = e[rule.lunar ? "lunarMonth" : "solarMonth"].get<int>();
        rule.day = e[rule.lunar ? "lunarDay" : "solarDay"].get<int>();
        // repeatType is assumed to parse, so the optional is dereferenced without a check.
        rule.repeat = *cal::parseRepeat(e["repeatType"].get<std::string>());
        rule.interval = e["repeatInterval"].get<int>();
        // Made on 2030-03-01 (lunar year 2030 begins in February).
        rule.anchorYear = 2030;
        rules.emplace_back(r.json["id"].get<int64_t>(), rule);
    }
    // Three years reach the 2031 leap third month and let the every-2-year and every-3-year rules
    // both hit and skip.
    for (int y = 2030; y <= 2032; ++y)
        for (int m = 1; m <= 12; ++m) {
            // first and last are day numbers, so a month's bounds are plain integers. For February
            // 2030, last is first + 27.
            const int first = cal::jdFromCivil(y, m, 1), last = first + cal::daysInMonth(y, m) - 1;
            std::map<int, std::set<int64_t>> expected;
            for (const auto &[id, rule] : rules)
                for (auto o = cal::nextOccurrence(rule, first); o && *o <= last; o = cal::nextOccurrence(rule, *o + 1))
                    expected[*o - first + 1].insert(id);
            // Every day of the month is asked for. On days with no event, expected[d] creates an
            // empty set, so an extra event the server returns there still fails.
            for (int d = 1; d <= last - first + 1; ++d) {
                SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
                // No showDailyData is sent, yet the expected sets include every-day events.
                auto r = s.get("/api/event/calendar/events?year=" + std::to_string(y) + "&month=" + std::to_string(m) +
                                   "&day=" + std::to_string(d),
                               token);
                std::set<int64_t> got;
                for (const auto &e : r.json) got.insert(e["id"].get<int64_t>());
                // Sets are compared, so only which events appear matters here, not their order.
                EXPECT_EQ(expected[d], got);
            }
        }
}

// Months and days already asked for are patched, not recomputed, after a write made here: after
// every kind of write (and two in a row) each day of two months, with and without daily events,
// shows what the rules of the events now stored give, and so does the list.
TEST(Calendar, MonthsFollowEachWrite) {
    // For Update and Delete, title picks the stored event to act on. Delete leaves event empty.
    struct Op {
        enum { Create, Update, Delete } kind;
        std::string title;
        Json event; // create, update
    };
    // All ops of a step run before the next check. This is how two writes in a row are tested
    // against kept answers.
    struct Step {
        const char *name;
        std::vector<Op> ops;
    };
    const std::vector<Json> initial = {
        solarEvent("每天吃药", 2030, 9, 1, "DAILY"),       solarEvent("复诊", 2030, 9, 12),
        solarEvent("周会", 2030, 9, 2, "WEEKLY"),          solarEvent("还款", 2030, 1, 20, "MONTHLY"),
        lunarEvent("中秋", 2030, 8, 15, "YEARLY"),         solarEvent("每三天", 2030, 9, 1, "DAILY", 3),
        solarEvent("国庆", 2030, 10, 1, "YEARLY"),
    };
    const std::vector<Step> steps = {
        {"daily becomes weekly", {{Op::Update, "每天吃药", solarEvent("每周吃药", 2030, 9, 3, "WEEKLY")}}},
        {"one-off moves to the next month", {{Op::Update, "复诊", solarEvent("复诊", 2030, 10, 3)}}},
        {"rename keeps the days", {{Op::Update, "国庆", solarEvent("国庆节", 2030, 10, 1, "YEARLY")}}},
        {"monthly deleted", {{Op::Delete, "还款", {}}}},
        {"daily created", {{Op::Create, "", solarEvent("每天散步", 2030, 9, 20, "DAILY")}}},
        {"weekly becomes daily", {{Op::Update, "周会", solarEvent("每天站会", 2030, 9, 25, "DAILY")}}},
        {"two writes before the next answer",
         {{Op::Update, "中秋", lunarEvent("中秋团圆", 2030, 8, 16, "YEARLY")}, {Op::Delete, "每三天", {}}}},
        {"deleted and made again", {{Op::Delete, "复诊", {}}, {Op::Create, "", solarEvent("复诊", 2030, 9, 30)}}},
    };
    // Unlike the earlier rebuild, year is read with get<int>, so every event in initial and steps
    // carries a year. anchorYear is left at its default.
    const auto ruleOf = [](const Json &e) {
        cal::DateRule rule;
        rule.lunar = e["lunarMonth"].is_number();
        rule.year = e[rule.lunar ? "lunarYear" : "solarYear"].get<int>();
        rule.month = e[rule.lunar ? "lunarMonth" : "solarMonth"].get<int>();
        rule.day = e[rule.lunar ? "lunarDay" : "solarDay"].get<int>();
        rule.repeat = *cal::parseRepeat(e["repeatType"].get<std::string>());
        rule.interval = e["repeatInterval"].get<int>();
        return rule;
    };
    TestServer s;
    const std::string token = s.signUp("13822220004");
    // The map keeps ids in ascending order. Expected titles for a day are pushed in that order,
    // and the server's answer must match it.
    std::map<int64_t, Json> stored; // by id, the order of a day's answer
    // Returns the id of the first stored event with this title. If none matches, it records a
    // failure and returns 0.
    const auto idOf = [&](const std::string &title) {
        for (const auto &[id, e] : stored)
            if (e["title"] == title) return id;
        ADD_FAILURE() << "no event " << title;
        return int64_t(0);
    };
    // Checks September and October, with and without every-day events, day by day, and then the
    // active list.
    const auto check = [&] {
        for (int m : {9, 10})
            for (bool daily : {true, false}) {
                SCOPED_TRACE(std::to_string(m) + (daily ? " with daily" : " without daily"));
                const int first = cal::jdFromCivil(2030, m, 1), n = cal::daysInMonth(2030, m);
                std::map<int, std::vector<std::string>> expected;
                for (const auto &[id, e] : stored) {
                    const auto rule = ruleOf(e);
                    // Only plain every-day events are hidden when daily is false. An every-3-days
                    // event has interval 3 and stays.
                    if (!daily && rule.repeat == cal::Repeat::Daily && rule.interval <= 1) continue;
                    for (auto o = cal::nextOccurrence(rule, first); o && *o < first + n; o = cal::nextOccurrence(rule, *o + 1))
                        expected[*o - first + 1].push_back(e["title"]);
                }
                // Map keys come out ascending and appear only for days with at least one
                // occurrence. That is the form the days endpoint is expected to give.
                std::vector<int> expectedDays;
                for (const auto &[d, _] : expected) expectedDays.push_back(d);
                EXPECT_EQ(days(s, token, 2030, m, daily), expectedDays);
                // Days are compared as ordered title vectors, so a patch that leaves a stale title
                // or the wrong order fails.
                for (int d = 1; d <= n; ++d) {
                    auto r = s.get("/api/event/calendar/events?year=2030&month=" + std::to_string(m) + "&day=" +
                                       std::to_string(d) + "&showDailyData=" + (daily ? "true" : "false"),
                                   token);
                    std::vector<std::string> got;
                    for (const auto &e : r.json) got.push_back(e["title"]);
                    EXPECT_EQ(got, expected[d]) << "day " << d;
                }
            }
        // Titles are compared as sets. The page size of 100 is well above the number of events
        // stored here.
        std::set<std::string> listed, want;
        const auto list = s.get("/api/event/getActive/page?page=0&size=100&showDailyData=true", token);
        for (const auto &e : list.json["content"]) listed.insert(e["title"].get<std::string>());
        for (const auto &[id, e] : stored) want.insert(e["title"].get<std::string>());
        EXPECT_EQ(listed, want);
    };
    for (const auto &e : initial) {
        auto r = s.post("/api/event/create", e, token);
        ASSERT_EQ(r.status, 200) << r.body;
        stored[r.json["id"].get<int64_t>()] = e;
    }
    // This first check reads both months in both modes, so every later write has to update answers
    // that are already kept.
    check();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        for (const auto &op : step.ops) {
            if (op.kind == Op::Create) {
                auto r = s.post("/api/event/create", op.event, token);
                ASSERT_EQ(r.status, 200) << r.body;
                // stored mirrors the server after each op, and the expectations in check are
                // rebuilt from it.
                stored[r.json["id"].get<int64_t>()] = op.event;
            } else if (op.kind == Op::Update) {
                const int64_t id = idOf(op.title);
                ASSERT_EQ(s.put("/api/event/update/" + std::to_string(id), op.event, token).status, 200);
                stored[id] = op.event;
            } else {
                const int64_t id = idOf(op.title);
                ASSERT_EQ(s.del("/api/event/delete/" + std::to_string(id), token).status, 200);
                // After the erase, the event's days must vanish from both months and its title
                // from the list.
                stored.erase(id);
            }
        }
        // One check per step, after all of the step's ops, never between them.
        check();
    }
}
