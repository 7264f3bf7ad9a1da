// Event list page latency and throughput over loopback, 10 000 events for one user,
// at 1 and 32 concurrent keep-alive connections.
#include "calendar.h"
#include "security.h"
#include "server.h"
#include "store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

using namespace mirelune;
using Clk = std::chrono::steady_clock;

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int events = 10000;
    cal::useTimeZone("Asia/Shanghai");
    char tmpl[] = "/tmp/mirelune-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Config cfg;
    cfg.dataDir = dir;
    cfg.dispatchLoop = false;
    auto clock = std::make_shared<SystemClock>();
    auto sink = std::make_shared<LineSink>([](const std::string &) {});
    std::string token;
    {
        App app(cfg, clock, Gateways::development(sink));
        {
            auto c = app.db().acquire();
            const int64_t now = clock->now();
            Tx tx(*c);
            c->prepare("INSERT INTO users(username, phone, password_hash, created_at, updated_at) VALUES(?,?,?,?,?)")
                .bind("13800009999").bind("13800009999").bind(security::hashPassword("bench1234")).bind(now).bind(now)
                .exec();
            const int64_t uid = c->lastInsertId();
            std::mt19937 rng(42);
            for (int i = 0; i < events; ++i) {
                EventInput in;
                in.title = "基准事件 " + std::to_string(i);
                in.category = 1 + i % 6;
                in.lunar = i % 4 == 0;
                if (i % 3) in.year = 1980 + int(rng() % 50);
                in.month = 1 + int(rng() % 12);
                in.day = 1 + int(rng() % 28);
                in.repeat = i % 5 == 0 ? cal::Repeat::Monthly : cal::Repeat::Yearly;
                ReminderInput r;
                r.days = int(rng() % 7);
                r.sms = 1;
                in.reminders.push_back(r);
                if (i % 2) in.customs.push_back(CustomInput{std::nullopt, "备注", "第" + std::to_string(i) + "条", 0, "text"});
                insertEvent(*c, uid, in, now);
            }
            tx.commit();
        }
        (void)app.bindContent("127.0.0.1", 0);
        const int port = app.bindBackend("127.0.0.1", 0);
        // Access logs would dominate the figures; send them nowhere.
        std::fflush(stderr);
        if (!std::freopen("/dev/null", "w", stderr)) return 1;
        app.start();

        httplib::Client login("127.0.0.1", port);
        auto r = login.Post("/api/auth/login", R"({"username":"13800009999","password":"bench1234"})", "application/json");
        if (!r || r->status != 200) return 1;
        token = nlohmann::json::parse(r->body)["token"];

        std::printf("event list page, %d events, size 10, random page, %d s per run\n", events, seconds);
        std::printf("%-12s %10s %10s %10s %12s\n", "connections", "p50 ms", "p99 ms", "max ms", "requests/s");
        for (int conns : {1, 32}) {
            std::vector<std::vector<double>> lat(static_cast<size_t>(conns));
            std::vector<int> errors(size_t(conns), 0);
            const auto end = Clk::now() + std::chrono::seconds(seconds);
            std::vector<std::thread> threads;
            for (int t = 0; t < conns; ++t)
                threads.emplace_back([&, t] {
                    httplib::Client cli("127.0.0.1", port);
                    cli.set_keep_alive(true);
                    cli.set_tcp_nodelay(true);
                    httplib::Headers h{{"Authorization", "Bearer " + token}};
                    std::mt19937 rng{static_cast<unsigned>(t)};
                    while (Clk::now() < end) {
                        const std::string path = "/api/event/getActive/page?page=" + std::to_string(rng() % (events / 10)) +
                                                 "&size=10&userId=1&showDailyData=false";
                        auto t0 = Clk::now();
                        auto res = cli.Get(path, h);
                        auto t1 = Clk::now();
                        if (!res || res->status != 200) ++errors[size_t(t)];
                        lat[size_t(t)].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    }
                });
            for (auto &th : threads) th.join();
            std::vector<double> all;
            int errs = 0;
            for (int t = 0; t < conns; ++t) {
                all.insert(all.end(), lat[size_t(t)].begin(), lat[size_t(t)].end());
                errs += errors[size_t(t)];
            }
            std::sort(all.begin(), all.end());
            auto pct = [&](double p) { return all[std::min(all.size() - 1, size_t(p * double(all.size())))]; };
            std::printf("%-12d %10.2f %10.2f %10.2f %12.0f%s\n", conns, pct(0.50), pct(0.99), all.back(),
                        double(all.size()) / seconds, errs ? "  (errors!)" : "");
            std::fflush(stdout);
        }
        app.stop();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
