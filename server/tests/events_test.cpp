// Event create/read/update/delete, the paged list, search and category filters.
#include "accounts.h"
#include "event_store.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <barrier>
#include <future>
#include <map>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// Builds the list URL for one page of ten, with userId fixed at 1 and daily events hidden. Any
// `extra` text is pasted in as is before showDailyData, so it must begin with "&" and already be
// encoded.
std::string listPath(int page, const std::string &extra = "") {
    return "/api/event/getActive/page?page=" + std::to_string(page) + "&size=10&userId=1" + extra + "&showDailyData=false";
}

// Keeps the server's order of the page's content. Callers that only care which titles came back
// sort the result themselves.
std::vector<std::string> titles(const Json &page) {
    std::vector<std::string> t;
    for (const auto &e : page["content"]) t.push_back(e["title"]);
    return t;
}

} // namespace

// Creates one yearly solar event with two reminder configurations and two custom entries, checks
// every field echoed back, then checks that a plain read returns exactly the same JSON.
TEST(Events, CreateWithRemindersAndCustomEntries) {
    TestServer s;
    const std::string token = s.signUp("13811110001");
    Json body = solarEvent("结婚纪念日", 2020, 3, 8, "YEARLY");
    body["description"] = "第一次见面的餐厅";
    body["category"] = 6;
    body["reminderConfigs"] = Json::array({reminderConfig(3, "09:30", 1, 0, 1, 0, 1), reminderConfig(0, "08:00", 0, 1, 0, 1, 2)});
    body["customDataList"] = Json::array({Json{{"dataKey", "餐厅"}, {"dataValue", "梧桐里"}, {"dataOrder", 0}, {"dataType", "text"}},
                                          Json{{"dataKey", "礼物"}, {"dataValue", "花"}, {"dataOrder", 1}, {"dataType", "text"}}});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200) << created.body;
    const Json &e = created.json;
    ASSERT_TRUE(e["id"].is_number_integer());
    EXPECT_EQ(e["title"], "结婚纪念日");
    EXPECT_EQ(e["category"], 6);
    EXPECT_EQ(e["description"], "第一次见面的餐厅");
    EXPECT_EQ(e["solarYear"], 2020);
    EXPECT_EQ(e["solarMonth"], 3);
    EXPECT_EQ(e["solarDay"], 8);
    // A solar event leaves the lunar fields out of the response entirely, not set to null, so
    // contains() is the right check.
    EXPECT_FALSE(e.contains("lunarMonth"));
    EXPECT_EQ(e["repeatType"], "YEARLY");
    EXPECT_EQ(e["repeatInterval"], 0);
    EXPECT_EQ(e["status"], "ACTIVE");
    EXPECT_TRUE(e["userId"].is_number_integer());
    // Now is 2030-03-01 10:00: the anniversary is a week away; the first reminder fires 3 days before.
    EXPECT_EQ(e["daysDisplayText"], "还有 7 天");
    // The anniversary is 2030-03-08 and the first configuration fires 3 days before at 09:30,
    // giving 03-05 09:30. The second configuration fires on the day itself at 08:00, which is
    // later, so the first one is reported.
    EXPECT_EQ(e["nextReminderDate"], "2030-03-05T09:30:00");
    EXPECT_EQ(e["createdAt"], "2030-03-01T10:01:01"); // sign-up moved the clock past the resend gap
    EXPECT_TRUE(e["reminder"].is_string());
    ASSERT_EQ(e["reminderConfigs"].size(), 2u);
    const Json &r0 = e["reminderConfigs"][0];
    EXPECT_EQ(r0["eventId"], e["id"]);
    EXPECT_EQ(r0["reminderDays"], 3);
    EXPECT_EQ(r0["reminderTime"], "09:30");
    EXPECT_EQ(r0["reminderOrder"], 1);
    EXPECT_EQ(r0["sendSms"], 1);
    EXPECT_EQ(r0["sendVoice"], 1);
    EXPECT_EQ(r0["sendEmail"], 0);
    EXPECT_EQ(r0["type"], "sms");
    EXPECT_EQ(e["reminderConfigs"][1]["sendWechat"], 1);
    ASSERT_EQ(e["customDataList"].size(), 2u);
    EXPECT_EQ(e["customDataList"][1]["dataKey"], "礼物");
    EXPECT_EQ(e["customDataList"][1]["dataValue"], "花");

    auto fetched = s.get("/api/event/get/" + std::to_string(e["id"].get<int64_t>()), token);
    ASSERT_EQ(fetched.status, 200);
    // Whole-object equality holds only because the clock has not moved since creation. The
    // computed fields, such as daysDisplayText and nextReminderDate, would otherwise differ.
    EXPECT_EQ(fetched.json, e);
}

TEST(Events, PagedListInNextOccurrenceOrder) {
    Config cfg;
    cfg.tokenLifetime = 7 * 86400; // the test moves days ahead
    TestServer s(cfg);
    const std::string token = s.signUp("13811110002");
    // 23 events, created in reverse date order; the list must sort them by next date.
    for (int i = 23; i >= 1; --i)
        ASSERT_EQ(s.post("/api/event/create", solarEvent("事件" + std::to_string(i), 2030, 4, i), token).status, 200);
    // Past one-offs go last; a yearly date without a year that passed this year comes back next year.
    ASSERT_EQ(s.post("/api/event/create", solarEvent("已过去", 2029, 1, 1), token).status, 200);
    // With no year and a date of 03-02, this event is tomorrow and sorts first. The 2029 one-off
    // is already past and must sort after every future event.
    ASSERT_EQ(s.post("/api/event/create", solarEvent("明天", std::nullopt, 3, 2), token).status, 200);
    ASSERT_EQ(s.post("/api/event/create", solarEvent("每天", 2030, 1, 1, "DAILY"), token).status, 200);

    auto p0 = s.get(listPath(0), token);
    ASSERT_EQ(p0.status, 200);
    // 23 numbered events plus the past one-off plus "明天" make 25, so with ten per page there are
    // pages 0 and 1 full, 5 on page 2, and none on page 3. The daily event is the 26th.
    EXPECT_EQ(p0.json["totalElements"], 25) << "daily events are left out with showDailyData=false";
    EXPECT_EQ(p0.json["hasNext"], true);
    ASSERT_EQ(p0.json["content"].size(), 10u);
    EXPECT_EQ(titles(p0.json)[0], "明天");
    // "事件1" falls on 2030-04-01, the earliest of the 23 April dates, so it comes right after
    // tomorrow's event.
    EXPECT_EQ(titles(p0.json)[1], "事件1");
    EXPECT_EQ(p0.json["content"][0]["daysDisplayText"], "还有 1 天");

    auto p2 = s.get(listPath(2), token);
    EXPECT_EQ(p2.json["hasNext"], false);
    ASSERT_EQ(p2.json["content"].size(), 5u);
    EXPECT_EQ(titles(p2.json).back(), "已过去");
    // From 2029-01-01 to 2030-03-01 is 365 + 31 + 28 = 424 days.
    EXPECT_EQ(p2.json["content"][4]["daysDisplayText"], "已过去 424 天");
    EXPECT_EQ(s.get(listPath(3), token).json["content"].size(), 0u);

    auto all = s.get("/api/event/getActive/page?page=0&size=10&userId=1&showDailyData=true", token);
    EXPECT_EQ(all.json["totalElements"], 26);
    // Once daily events are shown, the daily event takes the first place, ahead of tomorrow's.
    EXPECT_EQ(titles(all.json)[0], "每天");

    // A day later "明天" is today, and a day after that it moves to next year.
    s.clock().advance(86400);
    EXPECT_EQ(s.get(listPath(0), token).json["content"][0]["daysDisplayText"], "就是今天");
    s.clock().advance(86400);
    auto later = s.get(listPath(0), token);
    EXPECT_EQ(titles(later.json)[0], "事件1");
    auto last = s.get(listPath(2), token);
    EXPECT_EQ(titles(last.json)[3], "明天");
}

// Titles hold spaces and the characters "&", "=", "%" and "_", which would change a query string
// or act as SQL LIKE patterns if passed through unescaped. The last solarEvent argument is the
// category.
TEST(Events, SearchAndCategory) {
    TestServer s;
    const std::string token = s.signUp("13811110003");
    const std::vector<std::pair<std::string, int>> events = {
        {"妈妈 生日", 1}, {"爸爸生日", 1}, {"春节 & 团圆=快乐", 6}, {"100%完成", 2}, {"a_b", 3}, {"项目周报", 2}};
    for (const auto &[t, c] : events)
        ASSERT_EQ(s.post("/api/event/create", solarEvent(t, 2030, 5, 1, "NONE", 0, c), token).status, 200);

    struct Case {
        std::string search;
        std::string category;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"妈妈 生日", "", {"妈妈 生日"}},
        {"生日", "", {"妈妈 生日", "爸爸生日"}},
        {"& 团圆=快", "", {"春节 & 团圆=快乐"}},
        {"=", "", {"春节 & 团圆=快乐"}},
        {"%", "", {"100%完成"}},
        {"_", "", {"a_b"}},
        {"", "2", {"100%完成", "项目周报"}},
        {"生日", "1", {"妈妈 生日", "爸爸生日"}},
        {"生日", "2", {}},
        {"不存在", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search + "/" + c.category);
        httplib::Params q{{"page", "0"}, {"size", "10"}, {"userId", "1"}};
        // Empty fields are left out, so the server sees no parameter at all rather than an empty
        // one.
        if (!c.search.empty()) q.emplace("search", c.search);
        if (!c.category.empty()) q.emplace("category", c.category);
        // append_query_params encodes each value, so "&", "=" and "%" reach the server as literal
        // search text.
        auto r = s.get(httplib::append_query_params("/api/event/getActive/page", q), token);
        ASSERT_EQ(r.status, 200) << r.body;
        auto got = titles(r.json);
        std::sort(got.begin(), got.end());
        auto want = c.expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // Every case matches at most two events, so one page of ten holds them all and the total
        // must equal the count.
        EXPECT_EQ(r.json["totalElements"], int(want.size()));
    }
}

TEST(Events, UpdateHonoursDeleteOldCustomFields) {
    TestServer s;
    const std::string token = s.signUp("13811110004");
    // Starts as a lunar yearly event with no year, so the first update also switches the calendar.
    Json body = lunarEvent("奶奶生日", std::nullopt, 8, 15, "YEARLY");
    body["reminderConfigs"] = Json::array({reminderConfig(1, "09:00", 1, 0, 0, 0)});
    body["customDataList"] = Json::array({Json{{"dataKey", "礼物"}, {"dataValue", "茶叶"}, {"dataOrder", 0}, {"dataType", "text"}}});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200);
    const std::string id = std::to_string(created.json["id"].get<int64_t>());
    // Kept so the first update can name the existing entry and change it in place.
    const int64_t entryId = created.json["customDataList"][0]["id"];

    // Without the flag: an entry naming an existing id changes it, a new one is added.
    Json upd = solarEvent("奶奶生日（阳历）", 1950, 9, 20, "YEARLY", 0, 6);
    upd["customDataList"] = Json::array({Json{{"id", entryId}, {"dataKey", "礼物"}, {"dataValue", "围巾"}, {"dataOrder", 0}},
                                         Json{{"dataKey", "电话"}, {"dataValue", "123"}, {"dataOrder", 1}}});
    auto r1 = s.put("/api/event/update/" + id, upd, token);
    ASSERT_EQ(r1.status, 200) << r1.body;
    EXPECT_EQ(r1.json["title"], "奶奶生日（阳历）");
    EXPECT_EQ(r1.json["solarYear"], 1950);
    EXPECT_FALSE(r1.json.contains("lunarMonth"));
    EXPECT_EQ(r1.json["category"], 6);
    EXPECT_EQ(r1.json["reminderConfigs"].size(), 0u);
    ASSERT_EQ(r1.json["customDataList"].size(), 2u);
    EXPECT_EQ(r1.json["customDataList"][0]["dataValue"], "围巾");

    // With the flag, as the edit screen sends it: the list is replaced.
    Json upd2 = upd;
    // With deleteOldCustomFields set, the old entry and the added "电话" entry both go away, leaving
    // only this one.
    upd2["customDataList"] = Json::array({Json{{"dataKey", "备注"}, {"dataValue", "只剩这一条"}, {"dataOrder", 0}, {"dataType", "text"}, {"isNew", true}}});
    upd2["deleteOldCustomFields"] = true;
    auto r2 = s.put("/api/event/update/" + id, upd2, token);
    ASSERT_EQ(r2.status, 200) << r2.body;
    ASSERT_EQ(r2.json["customDataList"].size(), 1u);
    EXPECT_EQ(r2.json["customDataList"][0]["dataKey"], "备注");
    EXPECT_EQ(s.get("/api/event/get/" + id, token).json, r2.json);

    auto d = s.del("/api/event/delete/" + id, token);
    EXPECT_EQ(d.status, 200);
    EXPECT_TRUE(d.json.is_object());
    // Once an event is deleted, reading, deleting again and updating it all answer 404.
    EXPECT_EQ(s.get("/api/event/get/" + id, token).status, 404);
    EXPECT_EQ(s.del("/api/event/delete/" + id, token).status, 404);
    EXPECT_EQ(s.put("/api/event/update/" + id, upd, token).status, 404);
}

// Search finds the titles that contain the text, taken literally, without regard to case for
// ASCII letters; checked against that rule over titles built to trip pattern characters.
TEST(Events, SearchIsLiteralSubstring) {
    // Uses 21 titles that mix ASCII case, pattern characters, quotes, a backslash, emoji, accented
    // and full-width letters.
    TestServer s;
    const std::string token = s.signUp("13811110009");
    const std::vector<std::string> titles = {
        "Mom's Birthday", "MOM 体检", "mom_birthday", "50% off 购物", "50 percent", "\"引号\" 会议", "a\\b 路径",
        "周末爬山 🏔️", "🎂 生日快乐", "项目周报 Weekly", "weekly 周会", "下划线_事件", "百分号%事件", "单引号'事件",
        "中秋节 团圆", "中秋", "秋天", "Éclair 甜点", "éclair 下午茶", "ＡＢＣ 全角", "ａｂｃ 全角小写",
    };
    for (const auto &t : titles)
        ASSERT_EQ(s.post("/api/event/create", solarEvent(t, 2030, 5, 1), token).status, 200) << t;
    // Folds only A–Z, so the expected answers treat É/é and Ａ/ａ as different. The query names rely
    // on this.
    const auto lowerAscii = [](std::string v) {
        for (char &ch : v)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        return v;
    };
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"one ASCII letter", "m"},    {"upper case", "MOM"},        {"mixed case", "WeEkLy"},
        {"percent", "%"},             {"percent inside", "0% o"},   {"underscore", "_"},
        {"underscore pattern", "m_b"}, {"single quote", "'"},       {"quote word", "'s B"},
        {"double quote", "\"引号\""}, {"backslash", "\\"},          {"one Chinese", "秋"},
        {"two Chinese", "中秋"},       {"five Chinese", "中秋节 团"}, {"five ASCII", "birth"},
        {"emoji", "🎂"},              {"emoji with text", "山 🏔"},  {"space", " "},
        {"absent", "不存在的"},         {"longer than a title", "中秋节 团圆 晚会"},
        {"two ASCII", "mo"},          {"one upper-case ASCII", "W"}, {"two upper-case ASCII", "BI"},
        {"five upper-case ASCII", "BIRTH"}, {"two Chinese across words", "节 "},
        {"accented small letter keeps its case", "é"}, {"accented capital keeps its case", "ÉCLAIR"},
        {"full-width small letters keep their case", "ａｂ"}, {"full-width capital", "Ａ"},
        {"ASCII letters beside accented ones", "CLAIR"},
    };
    for (const auto &[name, q] : queries) {
        SCOPED_TRACE(name);
        std::vector<std::string> want;
        // The expected set is a plain byte substring test on the UTF-8 text after ASCII folding,
        // which is the rule the server must match.
        for (const auto &t : titles)
            if (lowerAscii(t).find(lowerAscii(q)) != std::string::npos) want.push_back(t);
        std::vector<std::string> got;
        // Pages are read until hasNext is false. Every page must report the full match count as
        // totalElements.
        for (int page = 0;; ++page) {
            auto r = s.get(httplib::append_query_params("/api/event/getActive/page",
                                                        {{"page", std::to_string(page)}, {"size", "100"}, {"search", q}}),
                           token);
            ASSERT_EQ(r.status, 200) << r.body;
            for (const auto &e : r.json["content"]) got.push_back(e["title"]);
            EXPECT_EQ(r.json["totalElements"], int(want.size()));
            if (!r.json["hasNext"].get<bool>()) break;
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// Search answers are kept per version of the user's events: every kind of write shows in the next
// search, with and without a category, for queries of one, two and five characters.
TEST(Events, SearchFollowsWrites) {
    // Each step makes one write, and after each step every query is checked against a local model
    // of the stored events.
    TestServer s;
    const std::string token = s.signUp("13811110010");
    struct Step {
        const char *name;
        std::string method, title; // "POST": create `next`; "PUT": `title` becomes `next`; "DELETE"
        std::string next;
        int category = 1;
    };
    const std::vector<Step> steps = {
        {"created", "POST", "", "妈妈生日 Birthday"},
        {"another created", "POST", "", "爸爸生日", 2},
        {"renamed away", "PUT", "妈妈生日 Birthday", "结婚纪念日"},
        {"renamed into", "PUT", "结婚纪念日", "奶奶生日 BIRTHDAY party", 2},
        {"category moved", "PUT", "爸爸生日", "爸爸生日", 3},
        {"deleted", "DELETE", "奶奶生日 BIRTHDAY party", ""},
    };
    const std::vector<std::string> queries = {"生", "生日", "生日 bi", "b", "BI", "birth", "纪念"};
    // Maps the server's id to (title, category). This is the model the expected answers are
    // computed from.
    std::map<int64_t, std::pair<std::string, int>> stored;
    // Returns 0 after recording a failure when no stored title matches.
    const auto idOf = [&](const std::string &title) {
        for (const auto &[id, e] : stored)
            if (e.first == title) return id;
        ADD_FAILURE() << "no event " << title;
        return int64_t(0);
    };
    const auto lowerAscii = [](std::string v) {
        for (char &ch : v)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        return v;
    };
    // Runs each query without a category and again with category "2". The model is filtered the
    // same way, so a stale cached answer shows up as a mismatch.
    const auto check = [&] {
        for (const auto &q : queries)
            for (const std::string category : {"", "2"}) {
                SCOPED_TRACE(q + " in category " + category);
                std::vector<std::string> want, got;
                for (const auto &[id, e] : stored)
                    if (lowerAscii(e.first).find(lowerAscii(q)) != std::string::npos &&
                        (category.empty() || std::to_string(e.second) == category))
                        want.push_back(e.first);
                httplib::Params p{{"page", "0"}, {"size", "100"}, {"search", q}};
                if (!category.empty()) p.emplace("category", category);
                auto r = s.get(httplib::append_query_params("/api/event/getActive/page", p), token);
                ASSERT_EQ(r.status, 200) << r.body;
                for (const auto &e : r.json["content"]) got.push_back(e["title"]);
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want);
            }
    };
    // Runs before any write, when the user has no events, so every query must come back empty.
    check();
    for (const auto &st : steps) {
        SCOPED_TRACE(st.name);
        if (st.method == "POST") {
            auto r = s.post("/api/event/create", solarEvent(st.next, 2030, 5, 1, "NONE", 0, st.category), token);
            ASSERT_EQ(r.status, 200) << r.body;
            stored[r.json["id"].get<int64_t>()] = {st.next, st.category};
        } else if (st.method == "PUT") {
            const int64_t id = idOf(st.title);
            ASSERT_EQ(s.put("/api/event/update/" + std::to_string(id),
                            solarEvent(st.next, 2030, 5, 1, "NONE", 0, st.category), token).status, 200);
            // The PUT sends a whole event body, so the title and the category are both replaced
            // together. The "category moved" step keeps the title and only moves 爸爸生日 out of
            // category 2.
            stored[id] = {st.next, st.category};
        } else {
            const int64_t id = idOf(st.title);
            ASSERT_EQ(s.del("/api/event/delete/" + std::to_string(id), token).status, 200);
            stored.erase(id);
        }
        check();
    }
}

// Creates side by side, each on its own connection: users raced for by every thread at once never
// pass their limit, and the users each thread fills alone get every event.
TEST(Events, ConcurrentCreatesKeepEachUsersLimit) {
    TestServer s;
    // Uses 8 threads for 12 rounds. In each round every thread competes for the same raced user,
    // whose limit is 2 events.
    constexpr int kThreads = 8, kRaces = 12, kLimit = 2;
    std::vector<int64_t> raced, own;
    {
        auto c = s.app().db().acquire();
        for (int i = 0; i < kRaces + kThreads; ++i) {
            // Gives 20 distinct numbers, 13811110210 to 13811110229. The first 12 accounts are
            // raced for and the last 8 are one per thread.
            const std::string phone = "138111102" + std::to_string(10 + i);
            // Accounts are made straight in the store, with no HTTP and no sign-up code.
            auto r = AccountStore(*c).create(phone, phone, "-", false, startTime());
            ASSERT_EQ(r.outcome, AccountStore::Created::Ok);
            (i < kRaces ? raced : own).push_back(r.id);
        }
    }
    EventInput in;
    in.title = "并发";
    std::atomic<int> created{0};
    // The barrier makes all 8 threads enter each round together, so their creates for one raced
    // user overlap.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto c = s.app().db().acquire();
            EventStore events(*c);
            for (int r = 0; r < kRaces; ++r) {
                start.arrive_and_wait();
                for (int i = 0; i < kLimit; ++i)
                    if (events.create(raced[size_t(r)], in, startTime(), kLimit)) ++created;
                // This user belongs to one thread only and has a limit of 1000, so every round
                // must succeed, giving 12 events each.
                EXPECT_TRUE(events.create(own[size_t(t)], in, startTime(), 1000).has_value());
            }
        });
    for (auto &th : threads) th.join();
    // Expects 12 rounds × 2 = 24 accepted creates in all. With exactly 2 per raced user, none went
    // over the limit and none fell short.
    EXPECT_EQ(created, kRaces * kLimit);
    auto c = s.app().db().acquire();
    for (int64_t u : raced) EXPECT_EQ(EventStore(*c).count(u), kLimit);
    for (int64_t u : own) EXPECT_EQ(EventStore(*c).count(u), kRaces);
}

// On PostgreSQL, where instances write side by side, a transaction held open for one user does not
// hold up another user's write.
TEST(Events, OneUsersTransactionDoesNotHoldAnother) {
    TestServer s;
    // This connection holds the open transaction. The competing create acquires a separate one.
    auto held = s.app().db().acquire();
    if (!held->postgres()) GTEST_SKIP() << "SQLite has one writer at a time";
    // signUp returns a token, and /api/auth/me turns it into the user id that TxLock needs.
    const int64_t a = s.get("/api/auth/me", s.signUp("13811110301")).json["id"].get<int64_t>();
    const int64_t b = s.get("/api/auth/me", s.signUp("13811110302")).json["id"].get<int64_t>();
    std::optional<Tx> tx;
    // Opens a transaction that locks user a and stays open until tx is reset.
    tx.emplace(*held, std::vector<TxLock>{TxLock::user(a)});
    EventInput in;
    in.title = "不等";
    // User b's create runs on another thread and another connection while a's lock is held.
    auto other = std::async(std::launch::async, [&] {
        auto c = s.app().db().acquire();
        return EventStore(*c).create(b, in, startTime(), 1000);
    });
    // Generous: it only has to finish at all while the other transaction stays open.
    const bool done = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The transaction is closed before get() is called, so the task can finish even if the wait
    // ran out, and the test does not hang.
    tx.reset();
    EXPECT_TRUE(done);
    EXPECT_TRUE(other.get().has_value());
}
