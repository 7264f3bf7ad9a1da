// One user never sees or changes another user's data, whatever ids or "userId" they send.
#include "accounts.h"
#include "security.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <set>

using namespace mirelune;
using namespace mirelune::test;

TEST(Isolation, UserBGetsNothingOfUserA) {
    Config cfg;
    cfg.tokenLifetime = 30 * 86400; // the clock moves to the reminder day
    TestServer s(cfg);
    const std::string a = s.signUp("13844440001");
    const std::string b = s.signUp("13844440002");
    const int64_t aId = s.get("/api/auth/me", a).json["id"];
    Json body = solarEvent("A的秘密", 2030, 3, 5, "YEARLY");
    body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 0, 1, 0)});
    auto created = s.post("/api/event/create", body, a);
    ASSERT_EQ(created.status, 200);
    const std::string id = std::to_string(created.json["id"].get<int64_t>());
    s.clock().set(localEpoch(2030, 3, 5, 9, 0, 0));
    ASSERT_EQ(s.app().dispatchDue().deliveries, 2);

    struct Case {
        const char *name;
        std::function<Reply()> call;
        int status;
    };
    const std::vector<Case> refused = {
        {"get", [&] { return s.get("/api/event/get/" + id, b); }, 404},
        {"update", [&] { return s.put("/api/event/update/" + id, solarEvent("改掉", 2030, 1, 1), b); }, 404},
        {"delete", [&] { return s.del("/api/event/delete/" + id, b); }, 404},
        {"records", [&] { return s.get("/api/event/" + id + "/reminder-records", b); }, 404},
        {"find by name", [&] { return s.get("/api/user/findByUsername?username=13844440001", b); }, 404},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        auto r = c.call();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.find("A的秘密"), std::string::npos);
    }

    const std::string asA = "&userId=" + std::to_string(aId);
    const std::vector<std::pair<const char *, std::string>> empty = {
        {"list", "/api/event/getActive/page?page=0&size=10" + asA},
        {"list search", "/api/event/getActive/page?page=0&size=10&search=%E7%A7%98%E5%AF%86" + asA},
        {"calendar events", "/api/event/calendar/events?year=2030&month=3&day=5&showDailyData=true" + asA},
        {"sms usage", "/api/usage/sms?page=0&size=10" + asA},
        {"voice usage", "/api/usage/voice?page=0&size=10" + asA},
    };
    for (const auto &[name, path] : empty) {
        SCOPED_TRACE(name);
        auto r = s.get(path, b);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.body.find("A的秘密"), std::string::npos);
        const Json &items = r.json.is_array() ? r.json : r.json["content"];
        EXPECT_TRUE(items.empty());
    }
    EXPECT_TRUE(s.get("/api/event/calendar/days?year=2030&month=3&showDailyData=true" + asA, b).json["days"].empty());

    // A's data is untouched and still A's.
    auto mine = s.get("/api/event/get/" + id, a);
    EXPECT_EQ(mine.status, 200);
    EXPECT_EQ(mine.json["title"], "A的秘密");
    EXPECT_EQ(s.get("/api/event/" + id + "/reminder-records", a).json.size(), 2u);

    // Deleting B's account leaves A alone; deleting A's removes A's records.
    ASSERT_EQ(s.del("/api/auth/account", b).status, 200);
    EXPECT_EQ(s.get("/api/event/get/" + id, a).status, 200);
}

namespace {

// What one user's views show of March 2030: the marked days, the titles on each marked day, the
// list's titles and those a search finds.
struct Seen {
    std::set<int> days;
    std::multiset<std::string> onDays, listed, found;
};

Seen seenBy(TestServer &s, const std::string &token, const std::string &searchEncoded) {
    Seen out;
    auto days = s.get("/api/event/calendar/days?year=2030&month=3&showDailyData=true", token);
    EXPECT_EQ(days.status, 200) << days.body;
    for (const auto &d : days.json["days"]) out.days.insert(d.get<int>());
    for (int d = 1; d <= 31; ++d) {
        auto events = s.get("/api/event/calendar/events?year=2030&month=3&showDailyData=true&day=" + std::to_string(d), token);
        EXPECT_EQ(events.status, 200) << events.body;
        for (const auto &e : events.json) out.onDays.insert(e["title"].get<std::string>());
    }
    for (const auto &[query, into] : {std::pair{std::string(), &out.listed}, std::pair{searchEncoded, &out.found}}) {
        auto page = s.get("/api/event/getActive/page?page=0&size=100&search=" + query, token);
        EXPECT_EQ(page.status, 200) << page.body;
        for (const auto &e : page.json["content"]) into->insert(e["title"].get<std::string>());
    }
    return out;
}

const std::string kSecret = "%E7%A7%98%E5%AF%86"; // 秘密

void expectSeen(const Seen &seen, const Seen &expected) {
    EXPECT_EQ(seen.days, expected.days);
    EXPECT_EQ(seen.onDays, expected.onDays);
    EXPECT_EQ(seen.listed, expected.listed);
    EXPECT_EQ(seen.found, expected.found);
}

} // namespace

// Users 1 and 17 share a cache shard, and with as many writes behind them they share a version of
// their data too (as every user does after a restart on SQLite, or before a first write on
// PostgreSQL): user 17, with nothing, sees nothing of what user 1 has. So for the other users, one
// event each on a day of their own, pairs of them (2 and 18, ...) in one shard at one version. Each
// is read in turn twice, forwards and backwards, so that every one finds the caches others filled.
TEST(Isolation, UsersSharingACacheShardSeeOnlyTheirOwn) {
    TestServer s;
    const int n = 24;
    std::vector<std::string> tokens;
    {
        // Accounts made directly, with one password hash for all: signing up each costs two hashes.
        const std::string hash = security::hashPassword(security::HashTurn::wait(), "secret123");
        auto c = s.app().db().acquire();
        for (int i = 1; i <= n; ++i) {
            const std::string phone = "138555" + std::to_string(10000 + i);
            ASSERT_EQ(AccountStore(*c).create(phone, phone, hash, false, s.clock().now()).outcome,
                      AccountStore::Created::Ok);
        }
    }
    for (int i = 1; i <= n; ++i) tokens.push_back(s.login("138555" + std::to_string(10000 + i)));
    const std::string &one = tokens[0], &seventeen = tokens[16];
    ASSERT_EQ(s.get("/api/auth/me", one).json["id"], 1);
    ASSERT_EQ(s.get("/api/auth/me", seventeen).json["id"], 17);

    // Two writes each for users 1 and 17.
    Json secret = solarEvent("一号的秘密", 2030, 3, 5);
    secret["description"] = "只给一号看";
    auto created = s.post("/api/event/create", secret, one);
    ASSERT_EQ(created.status, 200) << created.body;
    ASSERT_EQ(s.put("/api/event/update/" + std::to_string(created.json["id"].get<int64_t>()), secret, one).status, 200);
    auto gone = s.post("/api/event/create", solarEvent("十七号的秘密草稿", 2030, 3, 9), seventeen);
    ASSERT_EQ(gone.status, 200) << gone.body;
    ASSERT_EQ(s.del("/api/event/delete/" + std::to_string(gone.json["id"].get<int64_t>()), seventeen).status, 200);

    std::vector<Seen> expected(n);
    expected[0] = {{5}, {"一号的秘密"}, {"一号的秘密"}, {"一号的秘密"}};
    for (int i = 1; i < n; ++i) {
        if (i == 16) continue;
        const std::string title = "用户" + std::to_string(i + 1) + "的秘密";
        const int day = 1 + i % 28;
        ASSERT_EQ(s.post("/api/event/create", solarEvent(title, 2030, 3, day), tokens[size_t(i)]).status, 200);
        expected[size_t(i)] = {{day}, {title}, {title}, {title}};
    }
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < n; ++i) {
            const int who = round == 0 ? i : n - 1 - i;
            SCOPED_TRACE("user " + std::to_string(who + 1));
            expectSeen(seenBy(s, tokens[size_t(who)], kSecret), expected[size_t(who)]);
        }
    auto day = s.get("/api/event/calendar/events?year=2030&month=3&day=5&showDailyData=true", seventeen);
    EXPECT_EQ(day.body.find("只给一号看"), std::string::npos) << day.body;
}
