// Reminder dispatch at a given clock: delivery records, usage records, no double firing.
#include "dispatch_store.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

class FailingSms : public SmsGateway {
public:
    bool sendCode(const std::string &, const std::string &) override { return true; }
    SendResult send(const Notice &) override { return {"FAILED", "", "运营商拒绝发送"}; }
};

// What went out, counted per event title and channel, whichever instance sent it.
struct Ledger {
    std::mutex mu;
    std::map<std::string, int> sent;
    std::string code; // the last sign-up code
    void add(const std::string &key) {
        std::lock_guard lk(mu);
        ++sent[key];
    }
};

// A gateway that can hold every send after the first `free` ones until released: the instance
// stands still in the middle of its pass, as a paused process or a stalled carrier would.
class Gate {
public:
    explicit Gate(int free) : free_(free) {}
    void pass() {
        std::unique_lock lk(mu_);
        if (free_ > 0) {
            --free_;
            return;
        }
        ++held_;
        cv_.notify_all();
        cv_.wait(lk, [this] { return open_; });
    }
    void waitUntilHolding() {
        std::unique_lock lk(mu_);
        cv_.wait(lk, [this] { return held_ > 0; });
    }
    void open() {
        std::lock_guard lk(mu_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int free_, held_ = 0;
    bool open_ = false;
};

class CountingChannel : public SmsGateway {
public:
    CountingChannel(std::string name, std::shared_ptr<Ledger> ledger, std::shared_ptr<Gate> gate = nullptr)
        : name_(std::move(name)), ledger_(std::move(ledger)), gate_(std::move(gate)) {}
    bool sendCode(const std::string &, const std::string &code) override {
        std::lock_guard lk(ledger_->mu);
        ledger_->code = code;
        return true;
    }
    SendResult send(const Notice &n) override {
        if (gate_) gate_->pass();
        ledger_->add(n.eventTitle + "/" + name_);
        return {"SENT", "ok", ""};
    }

private:
    std::string name_;
    std::shared_ptr<Ledger> ledger_;
    std::shared_ptr<Gate> gate_;
};

std::shared_ptr<Gateways> counting(std::shared_ptr<Ledger> ledger, std::shared_ptr<Gate> gate = nullptr) {
    auto g = std::make_shared<Gateways>();
    auto sms = std::make_shared<CountingChannel>("SMS", ledger, gate);
    g->sms = sms;
    g->voice = std::make_shared<CountingChannel>("VOICE", ledger, gate);
    g->email = std::make_shared<CountingChannel>("EMAIL", ledger, gate);
    g->wechat = std::make_shared<CountingChannel>("WECHAT", ledger, gate);
    return g;
}

Config longTokens() {
    Config c;
    c.tokenLifetime = 30 * 86400; // the tests move the clock by days
    return c;
}

} // namespace

TEST(Dispatch, FiresAtItsTimeOverEveryChannel) {
    TestServer s(longTokens());
    const std::string token = s.signUp("13833330001");
    Json body = solarEvent("母亲节", std::nullopt, 3, 10, "YEARLY");
    body["reminderConfigs"] = Json::array({reminderConfig(2, "09:00", 1, 1, 1, 1, 1), reminderConfig(0, "07:30", 1, 0, 0, 0, 2)});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = std::to_string(created.json["id"].get<int64_t>());
    EXPECT_EQ(created.json["nextReminderDate"], "2030-03-08T09:00:00");
    auto records = [&] { return s.get("/api/event/" + id + "/reminder-records", token).json; };

    s.clock().set(localEpoch(2030, 3, 8, 8, 59, 59));
    EXPECT_EQ(s.app().dispatchDue().deliveries, 0);
    EXPECT_TRUE(records().empty());

    auto listed = [&] { return s.get("/api/event/getActive/page?page=0&size=10", token).json["content"][0]["nextReminderDate"]; };
    EXPECT_EQ(listed(), "2030-03-08T09:00:00");
    s.clock().set(localEpoch(2030, 3, 8, 9, 0, 30));
    EXPECT_EQ(s.app().dispatchDue().deliveries, 4);
    EXPECT_EQ(listed(), "2030-03-10T07:30:00") << "the list must not show a stale reminder date";
    EXPECT_EQ(s.app().dispatchDue().deliveries, 0) << "a reminder fires once";
    Json recs = records();
    ASSERT_EQ(recs.size(), 4u);
    std::map<std::string, Json> byType;
    for (const auto &r : recs) byType[r["reminderType"]] = r;
    EXPECT_EQ(byType["SMS"]["status"], "SENT");
    EXPECT_EQ(byType["SMS"]["reminderTypeText"], "短信");
    EXPECT_TRUE(byType["SMS"]["smsResult"].is_string());
    EXPECT_EQ(byType["VOICE"]["status"], "SUBMITTED");
    EXPECT_EQ(byType["WECHAT"]["status"], "SENT");
    // No e-mail address on the account: a failure with its reason.
    EXPECT_EQ(byType["EMAIL"]["status"], "FAILED");
    EXPECT_EQ(byType["EMAIL"]["errorMessage"], "用户未设置邮箱");
    const Json &sms = byType["SMS"];
    EXPECT_EQ(sms["eventId"], created.json["id"]);
    EXPECT_EQ(sms["eventTitle"], "母亲节");
    EXPECT_EQ(sms["reminderDate"], "2030-03-08T09:00:30");
    EXPECT_EQ(sms["reminderDays"], 2);
    EXPECT_EQ(sms["reminderTime"], "09:00");
    EXPECT_EQ(sms["reminderOrder"], 1);
    EXPECT_EQ(sms["reminderConfigId"], created.json["reminderConfigs"][0]["id"]);

    auto smsUsage = s.get("/api/usage/sms?page=0&size=10", token).json;
    auto voiceUsage = s.get("/api/usage/voice?page=0&size=10", token).json;
    EXPECT_EQ(smsUsage["totalElements"], 1);
    EXPECT_EQ(voiceUsage["totalElements"], 1);
    EXPECT_EQ(smsUsage["hasNext"], false);
    const Json &u = smsUsage["content"][0];
    EXPECT_EQ(u["type"], "SMS");
    EXPECT_EQ(u["phone"], "13833330001");
    EXPECT_EQ(u["status"], "SENT");
    EXPECT_EQ(u["eventTitle"], "母亲节");
    EXPECT_EQ(u["reminderRecordId"], sms["id"]);
    EXPECT_EQ(u["createdAt"], "2030-03-08T09:00:30");
    EXPECT_EQ(voiceUsage["content"][0]["status"], "SUBMITTED");

    // The day itself at 07:30, then the next year's first reminder.
    EXPECT_EQ(s.get("/api/event/get/" + id, token).json["nextReminderDate"], "2030-03-10T07:30:00");
    s.clock().set(localEpoch(2030, 3, 10, 7, 30, 0));
    EXPECT_EQ(s.app().dispatchDue().deliveries, 1);
    EXPECT_EQ(s.get("/api/event/get/" + id, token).json["nextReminderDate"], "2031-03-08T09:00:00");
    EXPECT_EQ(s.get("/api/usage/sms?page=0&size=10", token).json["totalElements"], 2);

    // The SMS line names the number, never a code.
    for (const auto &l : s.lines())
        if (l.find("reminder=") != std::string::npos) EXPECT_EQ(l.find("code="), std::string::npos);
}

TEST(Dispatch, MissedFiringsAreNotReplayedAndFailuresRecorded) {
    auto gw = std::make_shared<Gateways>();
    gw->sms = std::make_shared<FailingSms>();
    TestServer s(longTokens(), gw);
    // This gateway prints no codes, so the account comes from the demo seeding.
    ASSERT_TRUE(seedDemo(s.app(), "13833330002", "demo1234"));
    const std::string token = s.login("13833330002", "demo1234");
    Json body = solarEvent("每日打卡", 2030, 3, 1, "DAILY");
    body["reminderConfigs"] = Json::array({reminderConfig(0, "12:00", 1, 0, 0, 0)});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200);
    const std::string id = std::to_string(created.json["id"].get<int64_t>());

    // Three days of downtime: one delivery, not three.
    s.clock().set(localEpoch(2030, 3, 4, 13, 0, 0));
    s.app().dispatchDue();
    Json recs = s.get("/api/event/" + id + "/reminder-records", token).json;
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["status"], "FAILED");
    EXPECT_EQ(recs[0]["errorMessage"], "运营商拒绝发送");
    EXPECT_EQ(s.get("/api/event/get/" + id, token).json["nextReminderDate"], "2030-03-05T12:00:00");
    auto usage = s.get("/api/usage/sms?page=0&size=100", token).json;
    EXPECT_EQ(usage["content"][0]["status"], "FAILED");
    EXPECT_EQ(usage["content"][0]["errorMessage"], "运营商拒绝发送");

    // A completed event no longer reminds.
    Json done = body;
    done["status"] = "COMPLETED";
    ASSERT_EQ(s.put("/api/event/update/" + id, done, token).status, 200);
    s.clock().set(localEpoch(2030, 3, 6, 13, 0, 0));
    s.app().dispatchDue();
    EXPECT_EQ(s.get("/api/event/" + id + "/reminder-records", token).json.size(), 1u);
}

TEST(Dispatch, DemoAccountHasRecentDeliveriesInBothLogs) {
    TestServer s;
    ASSERT_TRUE(seedDemo(s.app(), "13833330003", "demo1234"));
    const std::string token = s.login("13833330003", "demo1234");
    for (const std::string type : {"sms", "voice"}) {
        SCOPED_TRACE(type);
        Json first = s.get("/api/usage/" + type + "?page=0&size=10", token).json;
        ASSERT_TRUE(first["hasNext"].get<bool>());
        EXPECT_EQ(first["content"].size(), 10u);
        // Newest first, each tied to one of the account's reminders and its delivery record.
        std::string previous = "9999";
        for (const auto &r : first["content"]) {
            EXPECT_LE(r["createdAt"].get<std::string>(), previous);
            previous = r["createdAt"].get<std::string>();
            EXPECT_EQ(r["phone"], "13833330003");
            EXPECT_TRUE(r["eventTitle"].is_string());
            EXPECT_TRUE(r["reminderRecordId"].is_number_integer());
        }
        Json second = s.get("/api/usage/" + type + "?page=1&size=10", token).json;
        EXPECT_FALSE(second["content"].empty());
        EXPECT_NE(second["content"][0]["id"], first["content"][0]["id"]);
    }
    // The voice log holds only voice deliveries.
    Json voice = s.get("/api/usage/voice?page=0&size=100", token).json;
    for (const auto &r : voice["content"]) EXPECT_EQ(r["type"], "VOICE");
}

// Two dispatchers on one store (two instances on PostgreSQL; on SQLite, which takes one server per
// file, a second claim on the same database); the first stands still in the middle of its pass until
// its claims' lease has long run out, while the second passes, and the owner deletes one of the
// events. Every reminder goes out once on each channel, and the records say what went out.
TEST(Dispatch, PausedInstanceAndAnotherSendEachReminderOnce) {
    auto ledger = std::make_shared<Ledger>();
    auto gate = std::make_shared<Gate>(5);
    Config cfg = longTokens();
    cfg.jwtKey = std::string(48, 'k');
    cfg.claimLeaseSec = 60;
    TestServer a(cfg, counting(ledger, gate));
    const bool postgres = a.app().db().acquire()->postgres();
    std::unique_ptr<TestServer> b;
    if (postgres) {
        cfg.dbPath = a.app().db().path();
        b = std::make_unique<TestServer>(cfg, counting(ledger));
    }
    const std::string phone = "13833330004";
    ASSERT_EQ(a.post("/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "REGISTER"}}).status, 200);
    ASSERT_EQ(a.post("/api/auth/register-with-sms", Json{{"username", phone}, {"password", "secret123"},
                                                           {"phoneNumber", phone}, {"verificationCode", ledger->code}})
                  .status,
              200);
    const std::string token = a.login(phone);
    const int n = 40;
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
        Json body = solarEvent("提醒" + std::to_string(i), 2030, 3, 2);
        body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 1, 1, 1)});
        auto created = a.post("/api/event/create", body, token);
        ASSERT_EQ(created.status, 200) << created.body;
        ids.push_back(std::to_string(created.json["id"].get<int64_t>()));
    }
    const int64_t due = localEpoch(2030, 3, 2, 9, 0, 30);
    a.clock().set(due);
    int fired = 0;
    std::thread paused([&] { fired += a.app().dispatchDue().configsFired; });
    gate->waitUntilHolding();
    if (b) {
        b->clock().set(due + 3600);
        fired += b->app().dispatchDue().configsFired;
    } else {
        // Whatever a second dispatcher could claim now, it would send on every channel.
        auto c = a.app().db().acquire();
        for (const DueReminder &d : DispatchStore(*c).claim(due + 3600, 60, "other:1", 500)) {
            ++fired;
            for (const char *ch : {"SMS", "VOICE", "EMAIL", "WECHAT"}) ledger->add(d.event.title + "/" + ch);
        }
    }
    ASSERT_EQ(a.del("/api/event/delete/" + ids[n - 1], token).status, 200);
    gate->open();
    paused.join();
    a.clock().set(due + 7200);
    fired += a.app().dispatchDue().configsFired;
    if (b) {
        b->clock().set(due + 7200);
        fired += b->app().dispatchDue().configsFired;
    }

    EXPECT_EQ(fired, n);
    for (int i = 0; i < n; ++i)
        for (const char *ch : {"SMS", "VOICE", "EMAIL", "WECHAT"}) {
            const std::string key = "提醒" + std::to_string(i) + "/" + ch;
            EXPECT_EQ(ledger->sent[key], 1) << key;
        }
    for (int i = 0; i + 1 < n; ++i) {
        Json recs = a.get("/api/event/" + ids[i] + "/reminder-records", token).json;
        std::multiset<std::string> channels;
        for (const auto &r : recs) {
            channels.insert(r["reminderType"].get<std::string>());
            EXPECT_EQ(r["status"], "SENT");
        }
        EXPECT_EQ(channels, (std::multiset<std::string>{"EMAIL", "SMS", "VOICE", "WECHAT"})) << ids[i];
    }
    // Paid channels: one usage record per send that is recorded.
    EXPECT_EQ(a.get("/api/usage/sms?page=0&size=10", token).json["totalElements"], n - 1);
    EXPECT_EQ(a.get("/api/usage/voice?page=0&size=10", token).json["totalElements"], n - 1);
}

// The dispatcher's two reads go through their indexes, not through every reminder configuration.
// PostgreSQL is told to avoid whole-table reads, which it would pick for a table this small.
TEST(Dispatch, DueAndClaimedReadsUseTheirIndexes) {
    TestServer s;
    auto c = s.app().db().acquire();
    const struct {
        const char *name;
        std::string sql;
        const char *index;
    } rows[] = {
        {"due", std::regex_replace(DispatchStore::kDueSql, std::regex("\\?"), "1"), "reminder_configs_due"},
        {"claimed", std::regex_replace(DispatchStore::kClaimedSql, std::regex("\\?"), "'x'"), "reminder_configs_claimed"},
    };
    if (c->postgres()) c->execScript("SET enable_seqscan=off");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto q = c->prepare((c->postgres() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + row.sql);
        std::string plan;
        while (q.step()) plan += q.text(c->postgres() ? 0 : 3) + "\n";
        EXPECT_NE(plan.find(row.index), std::string::npos) << plan;
        EXPECT_EQ(plan.find(c->postgres() ? "Seq Scan on reminder_configs" : "SCAN rc\n"), std::string::npos) << plan;
    }
    if (c->postgres()) c->execScript("RESET enable_seqscan");
}
