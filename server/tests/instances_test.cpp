// Several instances over one database: a session and the data written through one are served by
// the other at once, and each due reminder is fired by exactly one of them, also when an instance
// dies holding some. Only PostgreSQL takes several instances (a second server on a SQLite file
// refuses to start); the test command runs this suite on PostgreSQL too.
#include "dispatch_store.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

Config sharedKey() {
    Config c;
    c.jwtKey = std::string(48, 'k');
    c.claimLeaseSec = 60;
    return c;
}

Config sameDatabase(TestServer &first) {
    Config c = sharedKey();
    c.dbPath = first.app().db().path();
    return c;
}

int recordsOf(TestServer &s, const std::string &token, int64_t eventId) {
    return int(s.get("/api/event/" + std::to_string(eventId) + "/reminder-records", token).json.size());
}

} // namespace

TEST(Instances, EachServesWhatTheOtherWrote) {
    TestServer a(sharedKey());
    if (!a.app().db().acquire()->postgres()) GTEST_SKIP() << "several instances share a PostgreSQL database";
    TestServer b(sameDatabase(a));
    const std::string token = a.signUp("13855550001");
    ASSERT_EQ(b.get("/api/auth/me", token).status, 200);

    // B has the list and the month cached before A writes.
    EXPECT_EQ(b.get("/api/event/getActive/page?page=0&size=10", token).json["content"].size(), 0u);
    EXPECT_EQ(b.get("/api/event/calendar/days?year=2030&month=3&showDailyData=true", token).json["days"].size(), 0u);
    auto created = a.post("/api/event/create", solarEvent("体检", 2030, 3, 20), token);
    ASSERT_EQ(created.status, 200) << created.body;
    const auto id = created.json["id"].get<int64_t>();
    auto page = b.get("/api/event/getActive/page?page=0&size=10", token).json;
    ASSERT_EQ(page["content"].size(), 1u);
    EXPECT_EQ(page["content"][0]["title"], "体检");
    EXPECT_EQ(b.get("/api/event/calendar/days?year=2030&month=3&showDailyData=true", token).json["days"], Json::array({20}));

    // A change through B reaches A's cached list; a deletion too.
    Json renamed = solarEvent("年度体检", 2030, 3, 20);
    ASSERT_EQ(b.put("/api/event/update/" + std::to_string(id), renamed, token).status, 200);
    EXPECT_EQ(a.get("/api/event/getActive/page?page=0&size=10", token).json["content"][0]["title"], "年度体检");
    ASSERT_EQ(b.del("/api/event/delete/" + std::to_string(id), token).status, 200);
    EXPECT_EQ(a.get("/api/event/getActive/page?page=0&size=10", token).json["content"].size(), 0u);
}

TEST(Instances, ReminderHeldByADeadInstanceIsFiredOnceByAnother) {
    TestServer a(sharedKey());
    if (!a.app().db().acquire()->postgres()) GTEST_SKIP() << "several instances share a PostgreSQL database";
    TestServer b(sameDatabase(a));
    const std::string token = a.signUp("13855550002");
    Json body = solarEvent("交房租", 2030, 3, 2);
    body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 0, 0, 0)});
    const auto id = a.post("/api/event/create", body, token).json["id"].get<int64_t>();

    const int64_t due = localEpoch(2030, 3, 2, 9, 0, 30);
    a.clock().set(due);
    b.clock().set(due);
    {
        // An instance takes the reminder and dies before firing it.
        auto c = a.app().db().acquire();
        ASSERT_EQ(DispatchStore(*c).claim(due, 60, "dead:1", 10).size(), 1u);
    }
    EXPECT_EQ(b.app().dispatchDue().configsFired, 0); // held
    b.clock().set(due + 61);
    EXPECT_EQ(b.app().dispatchDue().configsFired, 1); // the hold ran out
    a.clock().set(due + 62);
    EXPECT_EQ(a.app().dispatchDue().configsFired, 0);
    EXPECT_EQ(b.app().dispatchDue().configsFired, 0);
    EXPECT_EQ(recordsOf(a, token, id), 1);
    {
        // The dead instance's late take changes nothing: it must not send.
        auto c = a.app().db().acquire();
        DueReminder ghost;
        ghost.configId = 1;
        EXPECT_EQ(DispatchStore(*c).take({ghost}, {std::nullopt}, "dead:1"), std::vector<bool>{false});
    }
}

TEST(Instances, ParallelPassesFireEachReminderOnce) {
    TestServer a(sharedKey());
    if (!a.app().db().acquire()->postgres()) GTEST_SKIP() << "several instances share a PostgreSQL database";
    TestServer b(sameDatabase(a));
    const std::string token = a.signUp("13855550003");
    std::vector<int64_t> ids;
    for (int i = 0; i < 30; ++i) {
        Json body = solarEvent("提醒" + std::to_string(i), 2030, 3, 2);
        body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 0, 0, 0)});
        ids.push_back(a.post("/api/event/create", body, token).json["id"].get<int64_t>());
    }
    const int64_t due = localEpoch(2030, 3, 2, 9, 1, 0);
    a.clock().set(due);
    b.clock().set(due);
    int firedA = 0, firedB = 0;
    std::thread ta([&] { for (int i = 0; i < 5; ++i) firedA += a.app().dispatchDue().configsFired; });
    std::thread tb([&] { for (int i = 0; i < 5; ++i) firedB += b.app().dispatchDue().configsFired; });
    ta.join();
    tb.join();
    EXPECT_EQ(firedA + firedB, 30);
    for (int64_t id : ids) EXPECT_EQ(recordsOf(a, token, id), 1) << id;
}

// Behind a proxy every request comes from the proxy's address: the per-client code limit counts
// the client the trusted proxy names, and ignores that header from anyone else.
TEST(Instances, TrustedProxyNamesTheClient) {
    const auto askCodes = [](TestServer &s, const std::string &client, int from) {
        int refused = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string phone = "1397777" + std::to_string(1000 + from + i);
            auto r = s.raw("POST", "/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "REGISTER"}}.dump(),
                           "application/json", {{"X-Real-IP", client}});
            refused += r.status == 429;
        }
        return refused;
    };
    Config behind = sharedKey();
    behind.smsPerClientMinute = 3;
    behind.trustedProxies = {"127.0.0.1"};
    TestServer proxied(behind);
    EXPECT_EQ(askCodes(proxied, "203.0.113.7", 0), 0);
    EXPECT_EQ(askCodes(proxied, "203.0.113.8", 10), 0); // another client, its own count
    EXPECT_EQ(askCodes(proxied, "203.0.113.7", 20), 3);

    Config direct = sharedKey();
    direct.smsPerClientMinute = 3;
    TestServer open(direct);
    EXPECT_EQ(askCodes(open, "203.0.113.7", 30), 0);
    EXPECT_EQ(askCodes(open, "203.0.113.8", 40), 3); // the header of an untrusted peer changes nothing
}
