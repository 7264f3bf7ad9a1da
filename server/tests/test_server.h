#pragma once
// Starts the server in-process on ephemeral ports with a temporary database and a hand-moved clock;
// every test talks to it over real HTTP.
#include "app.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mirelune::test {

using Json = nlohmann::ordered_json;

struct Reply {
    int status = 0;
    Json json;     // null when the body is not JSON
    std::string body;
};


class TestServer {
public:
    explicit TestServer(Config overrides = {}, std::shared_ptr<Gateways> gateways = nullptr);
    ~TestServer();

    Reply get(const std::string &path, const std::string &token = "");
    Reply del(const std::string &path, const std::string &token = "");
    Reply post(const std::string &path, const Json &body, const std::string &token = "");
    Reply put(const std::string &path, const Json &body, const std::string &token = "");
    Reply raw(const std::string &method, const std::string &path, const std::string &body,
              const std::string &contentType, const httplib::Headers &headers = {});
    Reply content(const std::string &pathAndQuery);
    // GET /metrics on the scrape listener.
    Reply scrape();

    // Lines the development gateways printed.
    std::vector<std::string> lines();
    // The last code the SMS gateway printed for this number.
    std::string lastCode(const std::string &phone);

    // Registers, signs in and returns the access token.
    std::string signUp(const std::string &phone, const std::string &password = "secret123");
    std::string login(const std::string &user, const std::string &password = "secret123");

    ManualClock &clock() { return *clock_; }
    App &app() { return *app_; }
    int backendPort() const { return backendPort_; }

private:
    Reply toReply(const httplib::Result &r);

    std::string dir_;
    std::string schema_, pgBase_;
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<std::vector<std::string>> lines_;
    std::shared_ptr<std::mutex> linesMu_;
    std::unique_ptr<App> app_;
    int backendPort_ = 0, contentPort_ = 0, metricsPort_ = 0;
    std::unique_ptr<httplib::Client> client_, contentClient_;
};

// A minimal valid event save body, in the client's key order.
Json solarEvent(const std::string &title, std::optional<int> year, int month, int day, const std::string &repeat = "NONE",
                int interval = 0, int category = 1);
Json lunarEvent(const std::string &title, std::optional<int> year, int month, int day, const std::string &repeat = "NONE",
                int interval = 0, int category = 1);
Json reminderConfig(int days, const std::string &time, int sms, int email, int voice, int wechat, int order = 1);

// Wall time in Asia/Shanghai.
int64_t localEpoch(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0);
// Every test starts at 2030-03-01 10:00 Shanghai time.
int64_t startTime();

} // namespace mirelune::test
