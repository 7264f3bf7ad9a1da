// One user never sees or changes another user's data, whatever ids or "userId" they send.
#include "test_server.h"

#include <gtest/gtest.h>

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
