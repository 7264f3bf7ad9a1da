// What an operator relies on: the health check follows the database, the scrape parses and counts
// routes rather than paths, and a stop answers the requests under way and gives up the claims.
#include "db.h"
#include "dispatch_store.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

namespace fs = std::filesystem;

Config longTokens() {
    Config c;
    c.tokenLifetime = 30 * 86400;
    return c;
}

// One scrape, parsed by the rules of the text format; a line that breaks them fails the test.
struct Scrape {
    struct Sample {
        std::string name;
        std::map<std::string, std::string> labels;
        double value;
    };
    std::vector<Sample> samples;
    std::map<std::string, std::string> types;

    explicit Scrape(const std::string &text) {
        static const std::regex sampleRe(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{(.*)\})? (\S+))");
        static const std::regex labelRe(R"(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)\"(,|$))");
        static const std::regex typeRe(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram))");
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (line.rfind("# HELP ", 0) == 0) continue;
            if (std::regex_match(line, m, typeRe)) {
                EXPECT_FALSE(types.count(m[1])) << "family declared twice: " << line;
                types[m[1]] = m[2];
                continue;
            }
            if (!std::regex_match(line, m, sampleRe)) {
                ADD_FAILURE() << "not a sample line: " << line;
                continue;
            }
            Sample s{m[1], {}, 0};
            const std::string labels = m[2];
            size_t consumed = 0;
            for (std::sregex_iterator it(labels.begin(), labels.end(), labelRe), end; it != end; ++it) {
                EXPECT_EQ(size_t(it->position()), consumed) << "labels: " << labels;
                s.labels[(*it)[1]] = (*it)[2];
                consumed = size_t(it->position() + it->length());
            }
            EXPECT_EQ(consumed, labels.size()) << "labels: " << labels;
            const std::string v = m[3];
            char *endp = nullptr;
            s.value = v == "+Inf" ? HUGE_VAL : std::strtod(v.c_str(), &endp);
            EXPECT_TRUE(v == "+Inf" || (endp && *endp == 0)) << "value: " << line;
            std::string family = s.name;
            for (const char *suffix : {"_bucket", "_sum", "_count"})
                if (family.size() > std::strlen(suffix) && family.ends_with(suffix) &&
                    types.count(family.substr(0, family.size() - std::strlen(suffix))))
                    family.resize(family.size() - std::strlen(suffix));
            EXPECT_TRUE(types.count(family)) << "sample before its TYPE: " << line;
            samples.push_back(std::move(s));
        }
    }

    // The value of the one sample with exactly these labels; NaN when there is none.
    double value(const std::string &name, const std::map<std::string, std::string> &labels = {}) const {
        for (const auto &s : samples)
            if (s.name == name && s.labels == labels) return s.value;
        return std::nan("");
    }
    std::vector<const Sample *> all(const std::string &name, const std::map<std::string, std::string> &having) const {
        std::vector<const Sample *> out;
        for (const auto &s : samples) {
            if (s.name != name) continue;
            bool match = true;
            for (const auto &[k, v] : having) match = match && s.labels.count(k) && s.labels.at(k) == v;
            if (match) out.push_back(&s);
        }
        return out;
    }
};

Scrape scrape(TestServer &s) {
    auto r = s.scrape();
    EXPECT_EQ(r.status, 200) << r.body;
    return Scrape(r.body);
}

// A request is counted just after its answer is written; once no worker is on one, all are in.
std::string settledScrape(TestServer &s) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text = s.scrape().body;
        if (text.find("mirelune_http_requests_in_progress{listener=\"backend\"} 0\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

bool onPostgres() {
    const char *pg = std::getenv("MIRELUNE_TEST_POSTGRES");
    return pg && *pg;
}

// Ends every PostgreSQL session of the given application name and waits until they are gone.
void endSessions(const std::string &name) {
    Connection admin(std::getenv("MIRELUNE_TEST_POSTGRES"));
    std::vector<pid_t> ended;
    auto st = admin.prepare("SELECT pid, pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name=?");
    st.bind(name);
    while (st.step()) ended.push_back(pid_t(st.i64(0)));
    for (pid_t pid : ended)
        for (int i = 0; i < 400 && !(kill(pid, 0) != 0 && errno == ESRCH); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

// The test's PostgreSQL reached through a socket directory of this test's own, which the test can
// empty (the database is gone for new connections) and fill again; a schema of its own too.
class PostgresVia {
public:
    PostgresVia() {
        const std::string base = std::getenv("MIRELUNE_TEST_POSTGRES");
        const auto at = base.find("host=");
        const auto amp = base.find('&', at);
        real_ = base.substr(at + 5, amp == std::string::npos ? std::string::npos : amp - at - 5);
        const std::string rest = amp == std::string::npos ? "" : base.substr(amp);
        char tmpl[] = "/tmp/mirelune-via-XXXXXX";
        via_ = mkdtemp(tmpl);
        schema_ = "health" + std::to_string(getpid());
        Connection(base).execScript(("CREATE SCHEMA " + schema_).c_str());
        address = base.substr(0, at) + "host=" + via_ + rest +
                  "&options=-csearch_path%3D" + schema_ + "&application_name=" + schema_;
        connect();
    }
    ~PostgresVia() {
        try {
            Connection(std::getenv("MIRELUNE_TEST_POSTGRES")).execScript(("DROP SCHEMA " + schema_ + " CASCADE").c_str());
        } catch (const std::exception &) {
        }
        fs::remove_all(via_);
    }
    void connect() {
        for (const auto &e : fs::directory_iterator(real_)) {
            const std::string name = e.path().filename();
            if (name.rfind(".s.PGSQL.", 0) == 0 && !name.ends_with(".lock")) fs::create_symlink(e.path(), via_ + "/" + name);
        }
    }
    void disconnect() {
        for (const auto &e : fs::directory_iterator(via_)) fs::remove(e.path());
        endSessions(schema_);
    }
    std::string address;

private:
    std::string real_, via_, schema_;
};

// An SMS carrier that holds code sends until the test lets them go.
class HeldSms : public SmsGateway {
public:
    bool sendCode(const std::string &, const std::string &) override {
        std::unique_lock lk(mu_);
        ++holding_;
        cv_.notify_all();
        cv_.wait(lk, [this] { return open_; });
        return true;
    }
    SendResult send(const Notice &) override { return {"SENT", "ok", ""}; }
    void waitUntilHolding() {
        std::unique_lock lk(mu_);
        cv_.wait(lk, [this] { return holding_ > 0; });
    }
    void open() {
        std::lock_guard lk(mu_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int holding_ = 0;
    bool open_ = false;
};

bool accepting(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(1);
    return bool(c.Get("/healthz"));
}

} // namespace

// 200 while the database answers, 503 while it does not, 200 again once it is back; no sign-in
// needed and nothing in the body but a word.
TEST(Operation, HealthzFollowsTheDatabase) {
    std::unique_ptr<PostgresVia> pg;
    Config cfg;
    if (onPostgres()) {
        pg = std::make_unique<PostgresVia>();
        cfg.dbPath = pg->address;
    }
    {
        TestServer s(cfg);
        const std::string file = s.app().db().path();
        // PostgreSQL: its socket is gone and the server ended the sessions. SQLite: the file the
        // server opened is no longer at its path (moved away, the disk unmounted).
        const std::function<void()> takeAway = pg ? std::function<void()>([&] { pg->disconnect(); })
                                                  : [&] { fs::rename(file, file + ".away"); };
        const std::function<void()> bringBack = pg ? std::function<void()>([&] { pg->connect(); })
                                                   : [&] { fs::rename(file + ".away", file); };
        struct Step {
            const char *name;
            std::function<void()> act;
            int status;
            const char *body;
        };
        const std::vector<Step> steps = {
            {"up", [] {}, 200, "ok\n"},
            {"gone", takeAway, 503, "unavailable\n"},
            {"still gone", [] {}, 503, "unavailable\n"},
            {"back", bringBack, 200, "ok\n"},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.act();
            auto r = s.get("/healthz");
            EXPECT_EQ(r.status, step.status) << r.body;
            EXPECT_EQ(r.body, step.body);
        }
    }
}

// A few requests and a reminder pass, then a scrape: every line is in the text format, requests
// are counted by route pattern (no ids, numbers or unknown paths in any label), the histogram
// adds up, the backlog and the sends show the pass, the pool is idle.
TEST(Operation, ScrapeCountsRoutesNotPaths) {
    TestServer s(longTokens());
    const std::string phone = "13877770001";
    const std::string token = s.signUp(phone);
    Json body = solarEvent("体检", 2030, 3, 5);
    body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 1, 0, 0)});
    auto created = s.post("/api/event/create", body, token);
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = std::to_string(created.json["id"].get<int64_t>());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.get("/api/event/get/" + id, token).status, 200);
        EXPECT_EQ(s.get("/api/event/getActive/page?page=0&size=10", token).status, 200);
    }
    EXPECT_EQ(s.get("/api/user/findByUsername?username=" + phone, token).status, 200);
    EXPECT_EQ(s.get("/private/" + phone).status, 404);

    s.clock().set(localEpoch(2030, 3, 5, 9, 1, 30));
    const Scrape before = scrape(s);
    EXPECT_EQ(before.value("mirelune_reminders_due"), 1);
    EXPECT_EQ(before.value("mirelune_reminders_oldest_due_age_seconds"), 90);
    ASSERT_EQ(s.app().dispatchDue().deliveries, 2);

    const auto text = settledScrape(s);
    for (const std::string &secret : {phone, "/api/event/get/" + id, std::string("/private")})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
    const Scrape m(text);
    EXPECT_EQ(m.types.at("mirelune_http_requests_total"), "counter");
    EXPECT_EQ(m.types.at("mirelune_http_request_duration_seconds"), "histogram");

    const std::map<std::string, std::string> byId{{"listener", "backend"}, {"route", "/api/event/get/{id}"}, {"method", "GET"}};
    auto withStatus = [](std::map<std::string, std::string> l, const char *status) {
        l["status"] = status;
        return l;
    };
    EXPECT_EQ(m.value("mirelune_http_requests_total", withStatus(byId, "200")), 2);
    EXPECT_EQ(m.value("mirelune_http_requests_total",
                      {{"listener", "backend"}, {"route", "unmatched"}, {"method", "GET"}, {"status", "404"}}),
              1);
    EXPECT_EQ(m.value("mirelune_http_requests_total",
                      {{"listener", "backend"}, {"route", "/api/auth/register-with-sms"}, {"method", "POST"}, {"status", "200"}}),
              1);
    EXPECT_EQ(m.value("mirelune_http_requests_total",
                      {{"listener", "backend"}, {"route", "/api/user/findByUsername"}, {"method", "GET"}, {"status", "200"}}),
              1);

    // Buckets grow with "le" and end at the count; the sum is positive.
    const auto buckets = m.all("mirelune_http_request_duration_seconds_bucket", byId);
    ASSERT_EQ(buckets.size(), 12u);
    double last = 0, lastLe = 0;
    for (const auto *b : buckets) {
        const double le = b->labels.at("le") == "+Inf" ? HUGE_VAL : std::stod(b->labels.at("le"));
        EXPECT_GT(le, lastLe);
        EXPECT_GE(b->value, last);
        last = b->value;
        lastLe = le;
    }
    EXPECT_EQ(last, 2);
    EXPECT_EQ(m.value("mirelune_http_request_duration_seconds_count", byId), 2);
    EXPECT_GT(m.value("mirelune_http_request_duration_seconds_sum", byId), 0);

    // The pass: nothing due any more; the SMS went out, the e-mail failed (no address).
    EXPECT_EQ(m.value("mirelune_reminders_due"), 0);
    EXPECT_EQ(m.value("mirelune_reminders_oldest_due_age_seconds"), 0);
    EXPECT_EQ(m.value("mirelune_reminder_sends_total", {{"channel", "SMS"}, {"result", "SENT"}}), 1);
    EXPECT_EQ(m.value("mirelune_reminder_sends_total", {{"channel", "EMAIL"}, {"result", "FAILED"}}), 1);
    EXPECT_EQ(m.value("mirelune_reminder_sends_total", {{"channel", "VOICE"}, {"result", "SENT"}}), 0);

    EXPECT_EQ(m.value("mirelune_http_requests_in_progress", {{"listener", "backend"}}), 0);
    EXPECT_EQ(m.value("mirelune_db_connections_in_use"), 0);
    EXPECT_GE(m.value("mirelune_db_connections_idle"), 1);
    // The same page asked twice with nothing changed between: the second is a hit.
    EXPECT_GE(m.value("mirelune_cache_hits_total", {{"cache", "event_lists"}}), 1);
    EXPECT_GE(m.value("mirelune_cache_misses_total", {{"cache", "event_lists"}}), 1);
    // One process on SQLite trusts a checked token for a while; PostgreSQL instances do not.
    if (!onPostgres()) EXPECT_GE(m.value("mirelune_cache_hits_total", {{"cache", "sessions"}}), 1);
}

// A stop while a request waits on a slow carrier: nothing new is accepted, the request is answered
// (or, past the deadline, stop gives up and says so), and a claim this instance left on a due
// reminder is released, so another instance takes the reminder at once rather than after the lease.
TEST(Operation, StopAnswersRequestsInFlightAndReleasesClaims) {
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> grace;
        bool finished;
    };
    for (const Case &c : {Case{"no deadline", std::nullopt, true}, Case{"deadline passed", std::chrono::milliseconds(300), false}}) {
        SCOPED_TRACE(c.name);
        Config cfg = longTokens();
        cfg.claimLeaseSec = 3600;
        TestServer s(cfg);
        const std::string token = s.signUp("13877770002");
        // From here on the carrier is slow (nothing else is in flight while it is swapped in).
        auto sms = std::make_shared<HeldSms>();
        s.app().gateways().sms = sms;

        Json body = solarEvent("复诊", 2030, 3, 5);
        body["reminderConfigs"] = Json::array({reminderConfig(0, "09:00", 1, 0, 0, 0)});
        ASSERT_EQ(s.post("/api/event/create", body, token).status, 200);
        s.clock().set(localEpoch(2030, 3, 5, 9, 0, 30));
        const int64_t now = s.clock().now();
        {
            // What a pass that stopped between its claim and its take leaves behind.
            auto conn = s.app().db().acquire();
            ASSERT_EQ(DispatchStore(*conn).claim(now, cfg.claimLeaseSec, s.app().instanceId() + ":7", 500).size(), 1u);
        }

        auto inFlight = std::async(std::launch::async,
                                   [&] { return s.post("/api/auth/send-sms", Json{{"phoneNumber", "13877770003"}}); });
        sms->waitUntilHolding();
        const Scrape during = scrape(s);
        EXPECT_EQ(during.value("mirelune_http_requests_in_progress", {{"listener", "backend"}}), 1);
        EXPECT_EQ(during.value("mirelune_db_connections_in_use"), 1);

        auto stopped = std::async(std::launch::async, [&] {
            return c.grace ? s.app().stop(std::chrono::steady_clock::now() + *c.grace) : s.app().stop();
        });
        // However this case ends, the carrier lets go before the futures above are waited for.
        const std::shared_ptr<void> letGo(nullptr, [&](void *) { sms->open(); });
        for (int i = 0; i < 200 && accepting(s.backendPort()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(accepting(s.backendPort())) << "a stopping server accepts no new connection";
        if (!c.finished) {
            ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "stop kept waiting";
            EXPECT_FALSE(stopped.get());
        }
        sms->open();
        const Reply answered = inFlight.get();
        EXPECT_EQ(answered.status, 200) << answered.body;
        EXPECT_EQ(answered.json["message"], "验证码发送成功");
        if (c.finished) EXPECT_TRUE(stopped.get());

        auto conn = s.app().db().acquire();
        auto held = conn->prepare("SELECT COUNT(*) FROM reminder_configs WHERE claimed_by IS NOT NULL");
        ASSERT_TRUE(held.step());
        EXPECT_EQ(held.i64(0), 0);
        held.exec();
        EXPECT_EQ(DispatchStore(*conn).claim(now, cfg.claimLeaseSec, "other:1", 500).size(), 1u)
            << "another instance takes the reminder at once";
    }
}
