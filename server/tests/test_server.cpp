/*
 * Runs the real App in-process for a test and talks to it over HTTP. The constructor makes a
 * temporary data directory, gives the server its own PostgreSQL schema when one is configured, and
 * routes the development gateways' printed lines into a locked buffer. It then binds the backend,
 * content and metrics listeners on ports the OS picks, and starts the app. The request helpers
 * turn httplib results into Reply values. signUp reads the SMS code back out of the printed lines
 * through lastCode. The destructor stops the app before it drops the schema and the directory.
 */
#include "test_server.h"

#include "calendar.h"
#include "db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <regex>

namespace mirelune::test {

// The time zone is process-wide, so setting it on every call keeps the result independent of any
// earlier useTimeZone; it also leaves Shanghai in effect for the caller afterwards.
int64_t localEpoch(int y, int m, int d, int hh, int mm, int ss) {
    cal::useTimeZone("Asia/Shanghai");
    return cal::fromLocal(cal::jdFromCivil(y, m, d), hh * 3600 + mm * 60 + ss);
}

int64_t startTime() { return localEpoch(2030, 3, 1, 10, 0, 0); }

TestServer::TestServer(Config cfg, std::shared_ptr<Gateways> gateways) {
    char tmpl[] = "/tmp/mirelune-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl in place, so each server gets a directory no other run
    // shares.
    dir_ = mkdtemp(tmpl);
    cfg.dataDir = dir_;
    // With MIRELUNE_TEST_POSTGRES (a "postgresql://" address) every server gets a schema of its own
    // in that database, so the whole suite runs on either store.
    if (const char *pg = std::getenv("MIRELUNE_TEST_POSTGRES"); pg && *pg && cfg.dbPath.empty()) {
        // The pid separates concurrent test processes and the counter separates servers within one
        // process, e.g. "t4242_0", then "t4242_1".
        static std::atomic<int> serial{0};
        schema_ = "t" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        pgBase_ = pg;
        Connection admin(pgBase_);
        admin.execScript(("CREATE SCHEMA " + schema_).c_str());
        // Appends the options with "&" when the address already has a query string, and with "?"
        // otherwise.
        const char *join = pgBase_.find('?') == std::string::npos ? "?" : "&";
        // Named, so that a test can end this server's sessions alone.
        cfg.dbPath = pgBase_ + join + "options=-csearch_path%3D" + schema_ + "&application_name=" + schema_;
    }
    // No background dispatch loop runs; tests drive reminder passes themselves, as through
    // app().dispatchDue().
    cfg.dispatchLoop = false;
    if (cfg.threads == 0) cfg.threads = 8;
    cal::useTimeZone(cfg.timeZone);
    // The App holds the same clock object, so every advance or set made by a test is what the
    // server sees.
    clock_ = std::make_shared<ManualClock>(startTime());
    lines_ = std::make_shared<std::vector<std::string>>();
    linesMu_ = std::make_shared<std::mutex>();
    // The sink captures copies of both shared pointers, so the buffer and its mutex live as long
    // as any gateway holding the sink. The lock is needed because gateways print from server
    // worker threads while a test reads lines().
    auto sink = std::make_shared<LineSink>([l = lines_, m = linesMu_](const std::string &s) {
        std::lock_guard lk(*m);
        l->push_back(s);
    });
    Gateways gw = Gateways::development(sink);
    // Only the gateways that are set replace the development ones; null members keep the printing
    // defaults.
    if (gateways) {
        if (gateways->sms) gw.sms = gateways->sms;
        if (gateways->voice) gw.voice = gateways->voice;
        if (gateways->email) gw.email = gateways->email;
        if (gateways->wechat) gw.wechat = gateways->wechat;
    }
    app_ = std::make_unique<App>(cfg, clock_, gw);
    // Port 0 lets the OS choose a free port; the bound port is returned and used for the clients
    // below.
    backendPort_ = app_->bindBackend("127.0.0.1", 0);
    contentPort_ = app_->bindContent("127.0.0.1", 0);
    metricsPort_ = app_->bindMetrics("127.0.0.1", 0);
    app_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", backendPort_);
    contentClient_ = std::make_unique<httplib::Client>("127.0.0.1", contentPort_);
}

TestServer::~TestServer() {
    // The app is stopped and destroyed before the schema is dropped, so no server connection is
    // still using it.
    app_->stop();
    app_.reset();
    if (!schema_.empty()) {
        try {
            Connection admin(pgBase_);
            admin.execScript(("DROP SCHEMA " + schema_ + " CASCADE").c_str());
        } catch (const std::exception &) {
        }
    }
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Reply TestServer::toReply(const httplib::Result &r) {
    Reply out;
    // With no HTTP answer the Reply keeps status 0, an empty body and a null json.
    if (!r) {
        ADD_FAILURE() << "no HTTP answer: " << httplib::to_string(r.error());
        return out;
    }
    out.status = r->status;
    out.body = r->body;
    // Parsing with exceptions off marks bad input as discarded; that becomes null, so a non-JSON
    // body gives json == null.
    out.json = Json::parse(r->body, nullptr, false);
    if (out.json.is_discarded()) out.json = nullptr;
    return out;
}

static httplib::Headers auth(const std::string &token) {
    httplib::Headers h;
    // An empty token adds no Authorization header, so the request goes out unauthenticated.
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
}

Reply TestServer::get(const std::string &path, const std::string &token) { return toReply(client_->Get(path, auth(token))); }

Reply TestServer::del(const std::string &path, const std::string &token) {
    return toReply(client_->Delete(path, auth(token)));
}

Reply TestServer::post(const std::string &path, const Json &body, const std::string &token) {
    return toReply(client_->Post(path, auth(token), body.dump(), "application/json; charset=utf-8"));
}

Reply TestServer::put(const std::string &path, const Json &body, const std::string &token) {
    return toReply(client_->Put(path, auth(token), body.dump(), "application/json; charset=utf-8"));
}

Reply TestServer::raw(const std::string &method, const std::string &path, const std::string &body,
                      const std::string &contentType, const httplib::Headers &headers) {
    if (method == "POST") return toReply(client_->Post(path, headers, body, contentType));
    if (method == "PUT") return toReply(client_->Put(path, headers, body, contentType));
    if (method == "DELETE") return toReply(client_->Delete(path, headers, body, contentType));
    // Any method other than POST, PUT or DELETE is sent as a GET, and the body is not sent.
    return toReply(client_->Get(path, headers));
}

Reply TestServer::content(const std::string &pathAndQuery) { return toReply(contentClient_->Get(pathAndQuery)); }

// Opens a fresh client on the metrics port for each scrape.
Reply TestServer::scrape() { return toReply(httplib::Client("127.0.0.1", metricsPort_).Get("/metrics")); }

std::vector<std::string> TestServer::lines() {
    std::lock_guard lk(*linesMu_);
    // Returns a copy taken under the lock, so the caller can iterate it while gateways keep
    // appending.
    return *lines_;
}

std::string TestServer::lastCode(const std::string &phone) {
    // regex_match must match the whole line. The loop keeps the last match, so a resend yields the
    // newest code; with no match the result is an empty string.
    std::regex re("\\[sms-dev\\] phone=" + phone + " code=([0-9]{6})");
    std::string code;
    for (const auto &l : lines()) {
        std::smatch m;
        if (std::regex_match(l, m, re)) code = m[1];
    }
    return code;
}

std::string TestServer::signUp(const std::string &phone, const std::string &password) {
    auto s = post("/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "REGISTER"}});
    EXPECT_EQ(s.status, 200) << s.body;
    auto r = post("/api/auth/register-with-sms", Json{{"username", phone},
                                                      {"password", password},
                                                      {"phoneNumber", phone},
                                                      {"verificationCode", lastCode(phone)}});
    EXPECT_EQ(r.status, 200) << r.body;
    // Later codes for this number must not be refused by the resend gap.
    clock_->advance(61);
    return login(phone, password);
}

std::string TestServer::login(const std::string &user, const std::string &password) {
    auto r = post("/api/auth/login", Json{{"username", user}, {"password", password}});
    EXPECT_EQ(r.status, 200) << r.body;
    // A failed login yields "", which auth() turns into no header, so later calls run
    // unauthenticated instead of crashing.
    if (r.status != 200 || !r.json.is_object() || !r.json.contains("token")) return "";
    return r.json["token"].get<std::string>();
}

Json solarEvent(const std::string &title, std::optional<int> year, int month, int day, const std::string &repeat,
                int interval, int category) {
    // Json is ordered_json, so keys are serialised in the order they are assigned here.
    Json j;
    j["title"] = title;
    j["description"] = nullptr;
    j["category"] = category;
    j["solarYear"] = year ? Json(*year) : Json(nullptr);
    j["solarMonth"] = month;
    j["solarDay"] = day;
    j["lunarYear"] = nullptr;
    j["lunarMonth"] = nullptr;
    j["lunarDay"] = nullptr;
    j["repeatType"] = repeat;
    j["repeatInterval"] = interval;
    j["status"] = "ACTIVE";
    j["userId"] = 1;
    j["reminderConfigs"] = Json::array();
    j["customDataList"] = Json::array();
    return j;
}

Json lunarEvent(const std::string &title, std::optional<int> year, int month, int day, const std::string &repeat,
                int interval, int category) {
    // Starts from the solar body, then nulls the solar month and day; the 1, 1 passed here never
    // reach the output.
    Json j = solarEvent(title, std::nullopt, 1, 1, repeat, interval, category);
    j["solarMonth"] = nullptr;
    j["solarDay"] = nullptr;
    j["lunarYear"] = year ? Json(*year) : Json(nullptr);
    j["lunarMonth"] = month;
    j["lunarDay"] = day;
    return j;
}

Json reminderConfig(int days, const std::string &time, int sms, int email, int voice, int wechat, int order) {
    Json r;
    r["reminderDays"] = days;
    r["reminderTime"] = time;
    r["reminderOrder"] = order;
    r["sendEmail"] = email;
    r["sendSms"] = sms;
    r["sendVoice"] = voice;
    r["sendWechat"] = wechat;
    // App push is always off; only the four channel flags are parameters.
    r["sendAppPush"] = 0;
    return r;
}

} // namespace mirelune::test
