// Reference server under load, over loopback HTTP against the real executable (so that an older
// build can be measured in the same run):
//   - the event list page at 32 connections, this build beside the baseline, in alternating rounds;
//   - the mixed traffic (50% list, 20% create, 20% update, 10% delete) at 1, 64 and 256 connections;
//   - normal requests beside 64 clients that send their request heads a byte at a time;
//   - the two calendar queries beside a list page, at 10 000 events;
//   - the day list with daily events beside a list page at 2 000 events, alone and after writes;
//   - search at 10 000 events beside a list page, queries of 1, 2 and 5 characters, Chinese and ASCII;
//   - creates spread over 1 000 users and for one user alone, one instance and two behind nginx.
// Usage: mirelune_server_bench [--seconds N] [--list-seconds N] [--baseline OLD_SERVER] [--server SERVER]
//                              [--parts list,calendar,day,mixed,slow,stores,search,writes] [--pg postgresql://...]
// "stores": the mixed traffic at 64 connections against one instance on SQLite, one on PostgreSQL
// (--pg, an address whose database may be emptied) and two on PostgreSQL behind nginx.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>

#include "accounts.h"
#include "db.h"
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Benchmarks the server executable by spawning it on loopback ports with a fresh data directory,
// signing up users through its SMS flow, seeding events and driving HTTP load from many threads.
// Server owns one spawned process and reads its port and sign-up codes from that process's stdout.
// The load functions run one thread per connection until a deadline, keep a Stats per thread, then
// merge and sort them for reporting. main starts this build and an optional baseline, seeds both
// alike, runs the selected parts in order, and drops the baseline before the parts that measure
// this build alone. The PostgreSQL parts empty the public schema before starting servers, and
// Proxy puts nginx in front of two instances.
extern char **environ;

namespace {

using Clk = std::chrono::steady_clock;
using Json = nlohmann::json;

// Fractional milliseconds, so sub-millisecond latencies keep their precision (1500 µs gives 1.5).
double ms(Clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls the server's stdout while the server is still writing it, so each call returns the text
// written up to that moment.
std::string readFile(const std::string &p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One server executable with a fresh data directory.
class Server {
public:
    Server(const std::string &binary, const std::string &name, std::vector<std::string> extra = {}) : name(name) {
        // mkdtemp fills in the XXXXXX in place, so the buffer must be writable; dir_ copies the
        // resulting path.
        char t[] = "/tmp/mirelune-bench-XXXXXX";
        dir_ = mkdtemp(t);
        out_ = dir_ + "/stdout";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // stdout goes to a file because it is the only channel the constructor and code() read:
        // the chosen port and the SMS codes both appear there.
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Access logs would cost the server more than some requests do.
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        // Both listeners ask for port 0, so the OS picks free ports and several servers can run
        // side by side; the backend port is learned from the log below.
        std::vector<std::string> args{binary, "--data", dir_ + "/data", "--backend", "127.0.0.1:0",
                                      "--content", "127.0.0.1:0", "--no-dispatch"};
        // Every load connection comes from 127.0.0.1: lift this build's share per address (a
        // baseline from before the share knows no such option).
        if (binary == MIRELUNE_SERVER_BINARY) args.insert(args.end(), {"--max-connections-per-client", "100000"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // On spawn failure pid_ stays -1, which skips the wait loop and keeps the destructor from
        // signalling anything.
        if (posix_spawn(&pid_, binary.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        std::smatch m;
        // Waits up to 400 × 50 ms = 20 s for the backend line; if it never appears, port stays 0
        // and main reports that the server did not start.
        for (int i = 0; i < 400 && pid_ > 0; ++i) {
            const std::string out = readFile(out_);
            if (std::regex_search(out, m, std::regex("backend: http://127\\.0\\.0\\.1:([0-9]+)"))) {
                port = std::stoi(m[1]);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // SIGTERM, then waitpid so the process is reaped before its data directory is deleted under
    // it.
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    // Polls up to 100 × 20 ms = 2 s for the code logged for this phone and returns an empty string
    // on timeout; the phone goes into the regex unescaped, which works because callers pass digits
    // only.
    std::string code(const std::string &phone) {
        std::smatch m;
        for (int i = 0; i < 100; ++i) {
            const std::string out = readFile(out_);
            if (std::regex_search(out, m, std::regex("phone=" + phone + " code=([0-9]{6})"))) return m[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }
    // Signs up and returns a token.
    std::string user(const std::string &phone) {
        // Only the login answer is checked, so a failed SMS request or registration shows up as a
        // failed login and an empty token.
        httplib::Client c("127.0.0.1", port);
        c.Post("/api/auth/send-sms", Json{{"phoneNumber", phone}}.dump(), "application/json");
        const Json reg{{"username", phone}, {"password", "bench1234"}, {"phoneNumber", phone}, {"verificationCode", code(phone)}};
        c.Post("/api/auth/register-with-sms", reg.dump(), "application/json");
        auto r = c.Post("/api/auth/login", Json{{"username", phone}, {"password", "bench1234"}}.dump(), "application/json");
        if (!r || r->status != 200) return "";
        return Json::parse(r->body)["token"];
    }
    std::string name;
    // Stays 0 until the constructor finds the backend line.
    int port = 0;

private:
    std::string dir_, out_;
    pid_t pid_ = -1;
};

// Titles that searches of every length find in part: Chinese and ASCII words, then a number.
const std::vector<std::string> kTitleWords = {"妈妈生日", "爸爸生日", "结婚纪念日", "体检复查", "还信用卡", "交房租",
                                              "同学聚会", "读书会", "英语打卡", "好友婚礼", "给父母打电话", "中秋节团圆",
                                              "Birthday", "Team meeting", "Dentist visit", "Weekly sync"};

// Cycles through the 16 words by index: benchTitle(13) is "Team meeting 13", and indexes whose
// remainder mod 16 is 12 to 15 get the ASCII words.
std::string benchTitle(int i) { return kTitleWords[size_t(i) % kTitleWords.size()] + " " + std::to_string(i); }

// dailyEvery > 0: every such event repeats daily, as on a calendar whose days all carry them.
Json eventBody(std::mt19937 &rng, int i, int dailyEvery = 0) {
    Json j;
    j["title"] = benchTitle(i);
    j["category"] = 1 + i % 6;
    // Every fourth index is lunar and every third has no year; e.g. i = 15 gives a solar date with
    // a null year and MONTHLY repeat, i = 20 with dailyEvery 20 gives a lunar date with a year and
    // DAILY repeat.
    const bool lunar = i % 4 == 0;
    const int month = 1 + int(rng() % 12), day = 1 + int(rng() % 28);
    Json year = i % 3 ? Json(1980 + int(rng() % 50)) : Json(nullptr);
    j[lunar ? "lunarYear" : "solarYear"] = year;
    j[lunar ? "lunarMonth" : "solarMonth"] = month;
    j[lunar ? "lunarDay" : "solarDay"] = day;
    // DAILY wins over MONTHLY, so with dailyEvery 20 an index such as 40 is daily although 40 % 5
    // == 0.
    j["repeatType"] = dailyEvery > 0 && i % dailyEvery == 0 ? "DAILY" : i % 5 == 0 ? "MONTHLY" : "YEARLY";
    j["repeatInterval"] = 0;
    j["reminderConfigs"] = Json::array({Json{{"reminderDays", int(rng() % 7)}, {"reminderTime", "09:00"}, {"sendSms", 1}}});
    j["customDataList"] = i % 2 ? Json::array({Json{{"dataKey", "备注"}, {"dataValue", "第" + std::to_string(i) + "条"}}})
                                : Json::array();
    return j;
}

// Creates n events for a user over 16 connections; returns their ids.
std::vector<int64_t> seed(int port, const std::string &token, int n, unsigned salt, int dailyEvery = 0) {
    // Returned ids follow completion order, not index order, and failed creates are dropped, so
    // the vector can be shorter than n.
    std::vector<int64_t> ids;
    std::mutex mu;
    std::atomic<int> next{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 16; ++t)
        ts.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true); // headers and body of a POST leave together
            // Seeding from salt and thread keeps each thread's random dates reproducible for a
            // given salt, although which thread takes which index varies between runs.
            std::mt19937 rng(salt * 100 + unsigned(t));
            const httplib::Headers h{{"Authorization", "Bearer " + token}};
            // The shared counter hands each index 0..n-1 to exactly one thread; the loop ends for
            // a thread once the counter passes n.
            for (int i; (i = next++) < n;) {
                auto r = c.Post("/api/event/create", h, eventBody(rng, i, dailyEvery).dump(), "application/json");
                if (r && r->status == 200) {
                    std::lock_guard lk(mu);
                    ids.push_back(Json::parse(r->body)["id"].get<int64_t>());
                }
            }
        });
    for (auto &t : ts) t.join();
    return ids;
}

// Per-run latency and failure tally; lat is unsorted while collecting and must go through finish()
// before pct, max or over are read.
struct Stats {
    std::vector<double> lat;
    int errors = 0, timeouts = 0;
    std::map<std::string, int> failures; // what the errors were
    double seconds = 0;
    // Nearest-rank index clamped to the last entry: 10 samples give index 5 for p50 and min(9, 9)
    // = 9 for p99; 1 000 samples give 990 for p99.
    double pct(double p) const {
        if (lat.empty()) return 0;
        return lat[std::min(lat.size() - 1, size_t(p * double(lat.size())))];
    }
    double max() const { return lat.empty() ? 0 : lat.back(); }
    // Counts samples strictly above the limit; upper_bound needs lat sorted.
    size_t over(double limitMs) const {
        return size_t(lat.end() - std::upper_bound(lat.begin(), lat.end(), limitMs));
    }
    // Concatenates raw samples so percentiles are taken over all connections together, not
    // averaged per connection.
    void merge(const Stats &o) {
        lat.insert(lat.end(), o.lat.begin(), o.lat.end());
        errors += o.errors;
        timeouts += o.timeouts;
        for (const auto &[k, n] : o.failures) failures[k] += n;
    }
    void finish() { std::sort(lat.begin(), lat.end()); }
};

// Latency is recorded for every attempt, failed ones included; a read failure counts as a timeout,
// other transport failures as errors keyed by their name, and any non-200 answer as an error keyed
// by status and the first 80 body bytes.
template <class F> void timed(httplib::Client &c, Stats &s, F request) {
    const auto t0 = Clk::now();
    auto r = request(c);
    s.lat.push_back(ms(Clk::now() - t0));
    if (!r) {
        if (r.error() == httplib::Error::Read) ++s.timeouts;
        else ++s.errors, ++s.failures[httplib::to_string(r.error())];
    } else if (r->status != 200) {
        ++s.errors;
        ++s.failures[std::to_string(r->status) + " " + r->body.substr(0, 80)];
    }
}

// Picks a page uniformly from events / 10 pages of 10, so the whole seeded range is reachable: 10
// 000 events give pages 0..999, 500 give 0..49; at least one page even below 10 events.
std::string listPath(std::mt19937 &rng, int events) {
    return "/api/event/getActive/page?page=" + std::to_string(rng() % unsigned(std::max(1, events / 10))) +
           "&size=10&userId=1&showDailyData=false";
}

struct MixUser {
    std::string token;
    std::vector<int64_t> ids;
};

// Runs the 50/20/20/10 mix for `seconds` at `conns` connections, with connection t acting for user
// t mod users.size(); each user's ids are rebuilt afterwards from what its connections still own.
Stats mixedLoad(int port, std::vector<MixUser> &users, int conns, int seconds) {
    std::vector<Stats> per(static_cast<size_t>(conns), Stats{});
    std::vector<std::vector<int64_t>> left(static_cast<size_t>(conns)); // each connection's events after the run
    const auto end = Clk::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> ts;
    for (int t = 0; t < conns; ++t)
        ts.emplace_back([&, t] {
            const size_t u = size_t(t) % users.size();
            // Counts the connections that share user u: with 64 connections and 8 users, u = 3
            // gives (64 + 8 - 1 - 3) / 8 = 8; with one connection, u = 0 gives 1.
            const int mates = (conns + int(users.size()) - 1 - int(u)) / int(users.size());
            // slot is this connection's rank among the connections of its user, 0..mates-1.
            const int slot = t / int(users.size());
            // Each connection changes only its own share of the user's events, so none sees another's deletion.
            std::vector<int64_t> mine;
            // Takes every mates-th id starting at slot, so the connections of a user split its ids
            // without overlap; with one connection the single connection gets them all.
            for (size_t i = size_t(slot); i < users[u].ids.size(); i += size_t(std::max(1, mates))) mine.push_back(users[u].ids[i]);
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true); // headers and body of a POST leave together
            c.set_read_timeout(10, 0);
            const httplib::Headers h{{"Authorization", "Bearer " + users[u].token}};
            std::mt19937 rng(unsigned(t) * 7919u + 3u);
            int made = 0;
            Stats &s = per[size_t(t)];
            while (Clk::now() < end) {
                // rng() % 10 gives list for 0–4, create for 5–6, update for 7–8 and delete for 9.
                const unsigned op = rng() % 10;
                if (op < 5) {
                    timed(c, s, [&](auto &cl) { return cl.Get(listPath(rng, 500), h); });
                } else if (op < 7 || mine.empty()) {
                    const std::string body = eventBody(rng, made++).dump();
                    // Timed inline instead of through timed() because the new id has to be read
                    // from the answer and added to this connection's share.
                    const auto t0 = Clk::now();
                    auto r = c.Post("/api/event/create", h, body, "application/json");
                    s.lat.push_back(ms(Clk::now() - t0));
                    if (r && r->status == 200) mine.push_back(Json::parse(r->body)["id"].get<int64_t>());
                    else if (!r && r.error() == httplib::Error::Read) ++s.timeouts;
                    else ++s.errors, ++s.failures[r ? std::to_string(r->status) + " " + r->body.substr(0, 80) : httplib::to_string(r.error())];
                } else if (op < 9) {
                    const int64_t id = mine[rng() % mine.size()];
                    const std::string body = eventBody(rng, made++).dump();
                    timed(c, s, [&](auto &cl) {
                        return cl.Put("/api/event/update/" + std::to_string(id), h, body, "application/json");
                    });
                } else {
                    const size_t k = rng() % mine.size();
                    const int64_t id = mine[k];
                    // The id leaves the share before the request, so it is never updated or
                    // deleted again even if the delete fails.
                    mine.erase(mine.begin() + std::ptrdiff_t(k));
                    timed(c, s, [&](auto &cl) { return cl.Delete("/api/event/delete/" + std::to_string(id), h); });
                }
            }
            left[size_t(t)] = std::move(mine);
        });
    for (auto &t : ts) t.join();
    // The next run shares out what is left.
    for (auto &u : users) u.ids.clear();
    for (int t = 0; t < conns; ++t) {
        auto &ids = users[size_t(t) % users.size()].ids;
        ids.insert(ids.end(), left[size_t(t)].begin(), left[size_t(t)].end());
    }
    Stats all;
    for (auto &p : per) all.merge(p);
    all.seconds = seconds;
    all.finish();
    return all;
}

// Clients that never finish their request head: a header byte every half second.
class SlowClients {
public:
    // Each of the n threads holds one connection open with an unfinished request head,
    // reconnecting whenever the server closes it, until the destructor stops them.
    SlowClients(int port, int n) {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this, port] {
                while (!stop_) {
                    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_port = htons(uint16_t(port));
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0) {
                        // The head stops inside a header value with no terminating blank line, so
                        // the server can never finish parsing it.
                        const std::string head = "GET /api/event/getActive/page HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
                        // MSG_NOSIGNAL turns a write to a closed socket into an error return,
                        // which ends the inner loop and leads to a reconnect.
                        bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
                        while (open && !stop_) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(500));
                            open = ::send(fd, "a", 1, MSG_NOSIGNAL) == 1;
                        }
                    }
                    ::close(fd);
                }
            });
    }
    // Joining can take up to one 500 ms sleep per thread, since each thread only sees stop_
    // between sends.
    ~SlowClients() {
        stop_ = true;
        for (auto &t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Requests from `path` at `conns` connections for `seconds`, each connection with its own generator.
template <class PathFn> Stats pathLoad(int port, const std::string &token, int conns, int seconds, PathFn path) {
    // Same shape as mixedLoad without writes: one client per thread, samples kept apart per thread
    // and merged at the end.
    std::vector<Stats> per(static_cast<size_t>(conns), Stats{});
    const auto end = Clk::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> ts;
    for (int t = 0; t < conns; ++t)
        ts.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_read_timeout(10, 0);
            const httplib::Headers h{{"Authorization", "Bearer " + token}};
            // A distinct seed per connection so connections ask for different pages rather than
            // the same sequence.
            std::mt19937 rng(unsigned(t) * 31u + 5u);
            while (Clk::now() < end) timed(c, per[size_t(t)], [&](auto &cl) { return cl.Get(path(rng), h); });
        });
    for (auto &t : ts) t.join();
    Stats all;
    for (auto &p : per) all.merge(p);
    all.seconds = seconds;
    all.finish();
    return all;
}

// The list page alone at `conns` connections for `seconds`.
Stats listLoad(int port, const std::string &token, int events, int conns, int seconds) {
    return pathLoad(port, token, conns, seconds, [events](std::mt19937 &rng) { return listPath(rng, events); });
}

// Creates at `conns` connections for `seconds`, each for a user drawn from `tokens`.
Stats createLoad(int port, const std::vector<std::string> &tokens, int conns, int seconds) {
    // tokens must not be empty, since each request draws tokens[rng() % tokens.size()].
    std::vector<Stats> per(static_cast<size_t>(conns), Stats{});
    const auto end = Clk::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> ts;
    for (int t = 0; t < conns; ++t)
        ts.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(10, 0);
            std::mt19937 rng(unsigned(t) * 17u + 1u);
            int made = 0;
            while (Clk::now() < end) {
                // The token is drawn per request, so one keep-alive connection writes for many
                // users in turn.
                const httplib::Headers h{{"Authorization", "Bearer " + tokens[rng() % tokens.size()]}};
                const std::string body = eventBody(rng, made++).dump();
                timed(c, per[size_t(t)], [&](auto &cl) { return cl.Post("/api/event/create", h, body, "application/json"); });
            }
        });
    for (auto &t : ts) t.join();
    Stats all;
    for (auto &p : per) all.merge(p);
    all.seconds = seconds;
    all.finish();
    return all;
}

// The code points of a UTF-8 text.
std::vector<std::string> codePoints(const std::string &s) {
    // Splits by the lead byte only: "妈妈" (6 bytes) gives two 3-byte strings, "ab" two 1-byte ones;
    // a stray continuation byte counts as one character of its own.
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xF0) n = 4;
        else if (b >= 0xE0) n = 3;
        else if (b >= 0xC0) n = 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

void printRow(const char *label, const Stats &s) {
    // req/s divides the sample count by at least 1 second, and the last column counts samples
    // above 1 000 ms.
    std::printf("%-34s %8.2f %8.2f %8.1f %9.0f %7d %8d %6zu\n", label, s.pct(0.5), s.pct(0.99), s.max(),
                double(s.lat.size()) / std::max(1.0, s.seconds), s.errors, s.timeouts, s.over(1000));
}

void header() {
    std::printf("%-34s %8s %8s %8s %9s %7s %8s %6s\n", "", "p50 ms", "p99 ms", "max ms", "req/s", "errors", "timeouts",
                ">1 s");
}

struct CalendarFigures {
    double list, days, events, daysCold;
};

// The calendar's two queries beside a list page on one connection, over the 24 months around now;
// the first pass over the months (computed, not cached) is reported apart.
CalendarFigures calendar(int port, const std::string &token, int events, int rounds) {
    // Runs on one connection so the figures show per-request cost rather than contention.
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(30, 0);
    const httplib::Headers h{{"Authorization", "Bearer " + token}};
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    std::vector<std::pair<int, int>> months;
    // Covers months -12..+11 around the current one, normalising across years: current month index
    // 1 with i = -12 gives m = -11, then m = 1 in the previous year, stored as month 2.
    for (int i = -12; i < 12; ++i) {
        int m = t.tm_mon + i, y = t.tm_year + 1900;
        while (m < 0) m += 12, --y;
        while (m > 11) m -= 12, ++y;
        months.emplace_back(y, m + 1);
    }
    auto daysPath = [&](std::pair<int, int> ym) {
        return "/api/event/calendar/days?year=" + std::to_string(ym.first) + "&month=" + std::to_string(ym.second) +
               "&showDailyData=false";
    };
    Stats cold, list, days, dayEvents;
    // One request per month before the timed rounds, so each month's first computation is measured
    // separately from repeats.
    for (auto ym : months) timed(c, cold, [&](auto &cl) { return cl.Get(daysPath(ym), h); });
    std::mt19937 rng(11);
    for (int i = 0; i < rounds; ++i) {
        // Later rounds revisit random months from the same 24, so most answers can come from
        // whatever the first pass left behind.
        const auto ym = months[rng() % months.size()];
        timed(c, list, [&](auto &cl) { return cl.Get(listPath(rng, events), h); });
        timed(c, days, [&](auto &cl) { return cl.Get(daysPath(ym), h); });
        // Days are drawn from 1..28 so every month has them.
        const std::string ev = "/api/event/calendar/events?year=" + std::to_string(ym.first) + "&month=" +
                               std::to_string(ym.second) + "&day=" + std::to_string(1 + rng() % 28) + "&showDailyData=false";
        timed(c, dayEvents, [&](auto &cl) { return cl.Get(ev, h); });
    }
    for (Stats *s : {&cold, &list, &days, &dayEvents}) s->finish();
    // Medians only; the order matches CalendarFigures' fields.
    return {list.pct(0.5), days.pct(0.5), dayEvents.pct(0.5), cold.pct(0.5)};
}

struct DayFigures {
    double list, day, listAfterWrite, dayAfterWrite;
};

// The day list the calendar shows (daily events included) beside a list page, on one connection:
// read alone, and as the first answer after a write (an update, not timed) for each of them.
DayFigures dayList(int port, const std::string &token, const std::vector<int64_t> &ids, int events, int dailyEvery,
                   int rounds) {
    // ids and events must be non-empty, since both feed a modulo in write().
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(30, 0);
    const httplib::Headers h{{"Authorization", "Bearer " + token}};
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    std::mt19937 rng(13);
    auto dayPath = [&] {
        return "/api/event/calendar/events?year=" + std::to_string(t.tm_year + 1900) + "&month=" +
               std::to_string(t.tm_mon + 1) + "&day=" + std::to_string(1 + rng() % 28) + "&showDailyData=true";
    };
    // Replaces a random seeded event with a fresh body built with the same dailyEvery rule, so the
    // share of daily events stays roughly the same; the answer is ignored and not timed.
    auto write = [&] {
        const int64_t id = ids[rng() % ids.size()];
        c.Put("/api/event/update/" + std::to_string(id), h, eventBody(rng, int(rng() % unsigned(events)), dailyEvery).dump(),
              "application/json");
    };
    Stats list, day, listW, dayW;
    // Each round times the list and day reads on their own, then each again right after its own
    // write, so the after-write figures always follow a change.
    for (int i = 0; i < rounds; ++i) {
        timed(c, list, [&](auto &cl) { return cl.Get(listPath(rng, events), h); });
        timed(c, day, [&](auto &cl) { return cl.Get(dayPath(), h); });
        write();
        timed(c, listW, [&](auto &cl) { return cl.Get(listPath(rng, events), h); });
        write();
        timed(c, dayW, [&](auto &cl) { return cl.Get(dayPath(), h); });
    }
    for (Stats *s : {&list, &day, &listW, &dayW}) s->finish();
    return {list.pct(0.5), day.pct(0.5), listW.pct(0.5), dayW.pct(0.5)};
}

} // namespace

// nginx on a free loopback port, round robin over the given backend ports.
class Proxy {
public:
    // Writes a private nginx.conf into a temporary directory and starts nginx on it; ok records
    // whether the start command succeeded.
    explicit Proxy(const std::vector<int> &backends) {
        char t[] = "/tmp/mirelune-proxy-XXXXXX";
        dir_ = mkdtemp(t);
        {
            // A free port, given back before nginx takes it.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
            // Binding to port 0 lets the OS pick a free port, read back via getsockname; the
            // socket is closed so nginx can bind that port.
            port = ntohs(addr.sin_port);
            ::close(fd);
        }
        std::ofstream conf(dir_ + "/nginx.conf");
        // Added only when running as root.
        if (geteuid() == 0) conf << "user root;\n";
        conf << "worker_processes 2;\nerror_log " << dir_ << "/error.log;\npid " << dir_ << "/nginx.pid;\n"
             << "events { worker_connections 1024; }\nhttp {\n  access_log off;\n";
        // Keeps every temporary path of nginx inside the private directory.
        for (const char *t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf << "  " << t << "_temp_path " << dir_ << "/" << t << ";\n";
        conf << "  upstream backend {";
        for (int b : backends) conf << " server 127.0.0.1:" << b << ";";
        // Upstream keepalive with HTTP/1.1 and an empty Connection header lets nginx reuse
        // connections to the backends instead of opening one per request.
        conf << " keepalive 128; }\n  server { listen 127.0.0.1:" << port
             << "; keepalive_requests 100000; location / { proxy_pass http://backend; proxy_http_version 1.1;"
                " proxy_set_header Connection \"\"; } }\n}\n";
        conf.close();
        // ok is true only when the nginx command exits with status 0.
        ok = std::system(("nginx -p " + dir_ + " -c " + dir_ + "/nginx.conf").c_str()) == 0;
        // Gives nginx time to start listening before any load is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Proxy() {
        std::system(("nginx -p " + dir_ + " -c " + dir_ + "/nginx.conf -s stop 2>/dev/null").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::filesystem::remove_all(dir_);
    }
    int port = 0;
    bool ok = false;

private:
    std::string dir_;
};

// The mixed traffic at 64 connections on each way of storing: throughput and p99 side by side.
void storesComparison(const std::string &binary, const std::string &pg, int seconds) {
    // Three rows from the same mixed workload: SQLite, one PostgreSQL instance, and two PostgreSQL
    // instances behind nginx; the PostgreSQL rows need --pg.
    std::printf("\nstores: mixed traffic at 64 connections, 8 users of 500 events, %d s each (%u cores)\n", seconds,
                std::thread::hardware_concurrency());
    if (pg.empty()) {
        std::printf("  (no --pg address: PostgreSQL rows skipped)\n");
    }
    header();
    // Seeds through seedVia's port but loads loadPort, so in the proxy row users and events are
    // created on one instance and then served by both.
    const auto run = [&](const char *label, int loadPort, Server &seedVia) {
        std::vector<MixUser> users;
        for (int u = 0; u < 8; ++u) {
            MixUser m;
            m.token = seedVia.user("1380002000" + std::to_string(u));
            m.ids = seed(seedVia.port, m.token, 500, unsigned(u) + 2);
            users.push_back(std::move(m));
        }
        const Stats s = mixedLoad(loadPort, users, 64, seconds);
        printRow(label, s);
        std::fflush(stdout);
    };
    {
        Server sqlite(binary, "sqlite");
        run("one instance, SQLite", sqlite.port, sqlite);
    }
    if (pg.empty()) return;
    // The same key file goes to every PostgreSQL instance, so a token issued by one instance is
    // also checked against the same secret by the other.
    const std::string key = "/tmp/mirelune-bench-jwt.key";
    {
        std::ofstream k(key);
        k << std::string(48, 'b');
    }
    // Drops and recreates the public schema before each PostgreSQL row, so no row inherits data
    // from the one before.
    const auto fresh = [&] {
        // Each row starts from an empty schema.
        mirelune::Connection admin(pg);
        admin.execScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
    };
    const std::vector<std::string> onPg{"--db", pg, "--jwt-secret-file", key};
    {
        fresh();
        Server one(binary, "pg", onPg);
        run("one instance, PostgreSQL", one.port, one);
    }
    {
        fresh();
        Server a(binary, "pg-a", onPg);
        Server b(binary, "pg-b", onPg);
        Proxy proxy({a.port, b.port});
        if (!proxy.ok) {
            std::printf("  (nginx did not start: row skipped)\n");
            return;
        }
        // Seeded through instance a directly, since both instances share the database.
        run("two instances behind nginx, PostgreSQL", proxy.port, a);
    }
    std::filesystem::remove(key);
}

// Search beside the list page at 32 connections on the user of 10 000 events. Queries are parts of
// the stored titles, starting in their word: "repeated" draws from 8 queries per kind (their ids are
// cached after the first answer); "unseen" also varies the category and daily filters over a large
// pool, so that most answers are computed.
void searchFigures(int port, const std::string &token, int events, int seconds) {
    // Requests per second over at least 1 second, like printRow.
    const auto rate = [](const Stats &s) { return double(s.lat.size()) / std::max(1.0, s.seconds); };
    // The first run is discarded; only the second sets the list page floor.
    listLoad(port, token, events, 32, seconds); // warm: pages rendered, the store's statistics fresh
    const Stats list = listLoad(port, token, events, 32, seconds);
    std::printf("\nsearch at %d events, 32 connections, %d s per row; ratios: list page req/s over search req/s, "
                "search p50 over list page p50\n", events, seconds);
    std::printf("%-26s %9s %8s %8s %10s %10s %7s\n", "", "req/s", "p50 ms", "p99 ms", "x list/s", "x list p50",
                "errors");
    const auto row = [&](const std::string &label, const Stats &s) {
        std::printf("%-26s %9.0f %8.2f %8.2f %10.2f %10.2f %7d\n", label.c_str(), rate(s), s.pct(0.5), s.pct(0.99),
                    rate(list) / std::max(1.0, rate(s)), s.pct(0.5) / std::max(0.001, list.pct(0.5)), s.errors);
        std::fflush(stdout);
    };
    row("list page (floor)", list);
    for (bool ascii : {false, true})
        for (int len : {1, 2, 5}) {
            // Queries of `len` code points from titles of the kind's words.
            std::vector<std::string> pool;
            std::mt19937 rng(unsigned(len) * 2u + (ascii ? 1u : 0u));
            // Builds 400 queries: draw an event index, keep it only if its title word is of this
            // kind, then take len code points starting inside the word.
            while (pool.size() < 400) {
                const int i = int(rng() % unsigned(events));
                // Same split as kTitleWords: positions 12–15 are the ASCII words.
                const bool isAscii = size_t(i) % kTitleWords.size() >= 12;
                if (isAscii != ascii) continue;
                const auto cps = codePoints(benchTitle(i));
                const size_t word = codePoints(kTitleWords[size_t(i) % kTitleWords.size()]).size();
                // from lies inside the word, so every query starts in the title's word; it may run
                // on into the space and number.
                const size_t from = rng() % word;
                // Rejects queries that would run past the title: "交房租 5" has 5 code points, so a
                // 5-character query fits only from position 0.
                if (from + size_t(len) > cps.size()) continue;
                std::string q;
                for (size_t k = from; k < from + size_t(len); ++k) q += cps[k];
                // Shorter queries containing the space are dropped; 5-character ones may keep it.
                if (len < 5 && q.find(' ') != std::string::npos) continue;
                pool.push_back(q);
            }
            // n = 8 reuses the first eight queries of the pool with fixed filters; n = pool size
            // draws from all 400 and adds a category 1..6 (none on 0) and a random showDailyData.
            const auto query = [&](std::mt19937 &r, size_t n, bool vary) {
                std::string p = "/api/event/getActive/page?page=0&size=10&userId=1&search=" +
                                httplib::detail::encode_query_param(pool[r() % n]);
                if (vary) {
                    const unsigned cat = r() % 7;
                    if (cat) p += "&category=" + std::to_string(cat);
                    p += r() % 2 ? "&showDailyData=true" : "&showDailyData=false";
                } else {
                    p += "&showDailyData=false";
                }
                return p;
            };
            const std::string kind = std::to_string(len) + (ascii ? " ASCII" : " Chinese");
            // Each kind gives two rows, repeated then unseen, both against the list page floor
            // measured above.
            row(kind + ", repeated", pathLoad(port, token, 32, seconds, [&](std::mt19937 &r) { return query(r, 8, false); }));
            row(kind + ", unseen", pathLoad(port, token, 32, seconds, [&](std::mt19937 &r) { return query(r, pool.size(), true); }));
        }
}

// Creates at 32 connections spread over 1 000 users, and for one user alone, on PostgreSQL: one
// instance, then two behind nginx. The users are written straight into the database (sign-up codes
// are rate limited) and sign in over HTTP.
void writeFigures(const std::string &binary, const std::string &pg, int seconds) {
    // For one instance and then two behind nginx: fresh schema, 1 000 accounts written straight
    // into the database, sign-ins over HTTP, then two create loads.
    std::printf("\ncreates at 32 connections, %d s per row, PostgreSQL (%u cores)\n", seconds,
                std::thread::hardware_concurrency());
    if (pg.empty()) {
        std::printf("  (no --pg address: skipped)\n");
        return;
    }
    const std::string key = "/tmp/mirelune-bench-jwt.key";
    {
        std::ofstream k(key);
        k << std::string(48, 'b');
    }
    const std::vector<std::string> onPg{"--db", pg, "--jwt-secret-file", key};
    // Counts only requests not counted as errors.
    const auto rate = [](const Stats &s) { return double(s.lat.size() - size_t(s.errors)) / std::max(1.0, s.seconds); };
    std::printf("%-44s %9s %8s %8s %7s\n", "", "creates/s", "p50 ms", "p99 ms", "errors");
    std::map<std::string, double> rates;
    for (int instances : {1, 2}) {
        {
            mirelune::Connection admin(pg);
            admin.execScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
        }
        Server a(binary, "pg-a", onPg);
        std::unique_ptr<Server> b;
        std::unique_ptr<Proxy> proxy;
        int port = a.port;
        if (instances == 2) {
            b = std::make_unique<Server>(binary, "pg-b", onPg);
            proxy = std::make_unique<Proxy>(std::vector<int>{a.port, b->port});
            if (!proxy->ok) {
                std::printf("  (nginx did not start: row skipped)\n");
                // Ends the loop, so the two-instance rows and the final ratio are both left out.
                break;
            }
            port = proxy->port;
        }
        std::vector<std::string> phones;
        {
            mirelune::Connection c(pg);
            // The cheapest hash libsodium makes, so that 1 000 sign-ins take seconds, not minutes.
            char hash[crypto_pwhash_STRBYTES];
            // One hash shared by all 1 000 accounts; 9 is the byte length of "bench1234".
            if (crypto_pwhash_str(hash, "bench1234", 9, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) return;
            for (int u = 0; u < 1000; ++u) {
                phones.push_back("1390000" + std::to_string(1000 + u));
                mirelune::AccountStore(c).create(phones.back(), phones.back(), hash, false, time(nullptr));
            }
        }
        std::vector<std::string> tokens(phones.size());
        {
            std::atomic<size_t> next{0};
            std::vector<std::thread> ts;
            // Eight threads sign in through instance a directly and share an index counter; a
            // failed sign-in leaves an empty token in that user's slot.
            for (int t = 0; t < 8; ++t)
                ts.emplace_back([&] {
                    httplib::Client c("127.0.0.1", a.port);
                    for (size_t i; (i = next++) < phones.size();) {
                        auto r = c.Post("/api/auth/login", Json{{"username", phones[i]}, {"password", "bench1234"}}.dump(),
                                        "application/json");
                        if (r && r->status == 200) tokens[i] = Json::parse(r->body)["token"];
                    }
                });
            for (auto &t : ts) t.join();
        }
        // Removes the empty tokens left by failed sign-ins, so createLoad draws only from working
        // ones.
        std::erase(tokens, std::string());
        if (tokens.size() < phones.size()) std::printf("  (%zu users could not sign in)\n", phones.size() - tokens.size());
        const std::string where = instances == 1 ? "one instance" : "two instances behind nginx";
        const Stats many = createLoad(port, tokens, 32, seconds);
        // The one-user row writes every create for tokens[0], which needs at least one sign-in to
        // have succeeded.
        const Stats one = createLoad(port, {tokens[0]}, 32, seconds);
        for (const auto &[label, st] : {std::pair<std::string, const Stats &>{where + ", 1 000 users", many},
                                        std::pair<std::string, const Stats &>{where + ", one user", one}}) {
            std::printf("%-44s %9.0f %8.2f %8.2f %7d\n", label.c_str(), rate(st), st.pct(0.5), st.pct(0.99), st.errors);
            for (const auto &[status, n] : st.failures) std::printf("    %d answers: %s\n", n, status.c_str());
            rates[label] = rate(st);
        }
        std::fflush(stdout);
    }
    // Four rates exist only when both instance counts ran to the end.
    if (rates.size() == 4)
        std::printf("two instances over one, 1 000 users: %.2f; one user: %.2f\n",
                    rates["two instances behind nginx, 1 000 users"] / std::max(1.0, rates["one instance, 1 000 users"]),
                    rates["two instances behind nginx, one user"] / std::max(1.0, rates["one instance, one user"]));
    std::filesystem::remove(key);
}

// Starts the server(s), seeds 10 000 events per server for one user, then runs each part named in
// --parts.
int main(int argc, char **argv) {
    int seconds = 60, listSeconds = 5;
    std::string binary = MIRELUNE_SERVER_BINARY, baseline, parts = "list,calendar,mixed,slow", pgAddress;
    // Options come in flag-value pairs; unknown flags are skipped and a trailing flag without a
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--seconds") seconds = std::atoi(v.c_str());
        else if (a == "--list-seconds") listSeconds = std::atoi(v.c_str());
        else if (a == "--baseline") baseline = v;
        else if (a == "--server") binary = v;
        else if (a == "--parts") parts = v;
        else if (a == "--pg") pgAddress = v;
    }
    // Writes to sockets the server has closed (slow clients, aborted connections) then fail with
    // an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    const int events = 10000;
    std::printf("machine: %u cores; load average at start: %s", std::thread::hardware_concurrency(),
                readFile("/proc/loadavg").c_str());

    // servers[0] is always this build; tokens is kept index-aligned with servers.
    std::vector<std::unique_ptr<Server>> servers;
    servers.push_back(std::make_unique<Server>(binary, "this build"));
    if (!baseline.empty()) servers.push_back(std::make_unique<Server>(baseline, "baseline"));
    std::vector<std::string> tokens;
    for (auto &s : servers) {
        if (!s->port) {
            std::fprintf(stderr, "%s did not start\n", s->name.c_str());
            return 1;
        }
        // The same phone on every server, each with its own fresh database.
        tokens.push_back(s->user("13800009999"));
    }
    {
        const auto t0 = Clk::now();
        std::vector<std::thread> seeding;
        for (size_t i = 0; i < servers.size(); ++i)
            seeding.emplace_back([&, i] { seed(servers[i]->port, tokens[i], events, 1); });
        for (auto &t : seeding) t.join();
        std::printf("%d events each created in %.1f s\n", events, ms(Clk::now() - t0) / 1000);
    }
    std::fflush(stdout);

    // Substring match on the --parts value; the default leaves out day, stores, search and writes.
    auto part = [&](const char *p) { return parts.find(p) != std::string::npos; };
    // 1. The list page at 32 connections, the builds taking turns.
    std::vector<std::vector<Stats>> rounds(servers.size());
    if (part("list")) {
    // Builds alternate within each round so drift in machine load hits both alike.
    for (int r = 0; r < 3; ++r)
        for (size_t i = 0; i < servers.size(); ++i) rounds[i].push_back(listLoad(servers[i]->port, tokens[i], events, 32, listSeconds));
    std::printf("\nevent list page, %d events, size 10, random page, 32 connections, 3 rounds of %d s (median round)\n",
                events, listSeconds);
    header();
    std::vector<double> p99(servers.size());
    for (size_t i = 0; i < servers.size(); ++i) {
        auto &rs = rounds[i];
        // After sorting three rounds by p99, rs[1] is the middle round.
        std::sort(rs.begin(), rs.end(), [](const Stats &a, const Stats &b) { return a.pct(0.99) < b.pct(0.99); });
        printRow(servers[i]->name.c_str(), rs[1]);
        p99[i] = rs[1].pct(0.99);
    }
    if (servers.size() > 1) std::printf("p99 this build / baseline: %.2f\n", p99[0] / p99[1]);
    std::fflush(stdout);
    }

    // 2. The calendar beside the list page (both builds, cached and first computation).
    if (part("calendar")) {
    std::printf("\ncalendar at %d events, one connection, medians (ms)\n", events);
    std::printf("%-12s %10s %14s %14s %16s %12s %12s\n", "", "list page", "calendar/days", "calendar/events",
                "days, uncached", "days/list", "events/list");
    for (size_t i = 0; i < servers.size(); ++i) {
        // The baseline gets 100 rounds, this build 1 000.
        const auto f = calendar(servers[i]->port, tokens[i], events, servers[i]->name == "baseline" ? 100 : 1000);
        std::printf("%-12s %10.3f %14.3f %14.3f %16.3f %12.2f %12.2f\n", servers[i]->name.c_str(), f.list, f.days,
                    f.events, f.daysCold, f.days / f.list, f.events / f.list);
    }
    std::fflush(stdout);
    }

    // 2b. The day list with daily events at 2 000 events, after writes too.
    if (part("day")) {
    // With dailyEvery 20, indexes 0, 20, ..., 1980 repeat daily: 100 of the 2 000 events.
    const int dayEvents = 2000, dailyEvery = 20;
    std::printf("\nday list (showDailyData=true, %d of %d events daily) beside a list page, one connection, "
                "medians (ms)\n", dayEvents / dailyEvery, dayEvents);
    std::printf("%-12s %10s %10s %10s %18s %18s %16s\n", "", "list page", "day list", "day/list",
                "list after write", "day after write", "day/list, write");
    for (size_t i = 0; i < servers.size(); ++i) {
        const std::string tok = servers[i]->user("13800008888");
        // A second user per server, so the day list runs on 2 000 events instead of the 10 000
        // seeded for the first user.
        const auto ids = seed(servers[i]->port, tok, dayEvents, 5, dailyEvery);
        const auto f = dayList(servers[i]->port, tok, ids, dayEvents, dailyEvery, 400);
        std::printf("%-12s %10.3f %10.3f %10.2f %18.3f %18.3f %16.2f\n", servers[i]->name.c_str(), f.list, f.day,
                    f.day / f.list, f.listAfterWrite, f.dayAfterWrite, f.dayAfterWrite / f.listAfterWrite);
    }
    std::fflush(stdout);
    }
    // Destroys the baseline's Server, which stops its process and deletes its data.
    servers.resize(1); // the rest is this build's alone

    Server &srv = *servers[0];
    // 3. Mixed traffic: 8 users of 500 events each.
    if (part("mixed")) {
    std::vector<MixUser> users;
    // Eight users of 500 events each; salts 2..9 give each its own dates.
    for (int u = 0; u < 8; ++u) {
        MixUser m;
        m.token = srv.user("1380001000" + std::to_string(u));
        m.ids = seed(srv.port, m.token, 500, unsigned(u) + 2);
        users.push_back(std::move(m));
    }
    std::printf("\nmixed traffic (50%% list, 20%% create, 20%% update, 10%% delete), 8 users, %d s per run\n", seconds);
    header();
    // The three runs share users, so each starts from the ids the previous run left.
    for (int conns : {1, 64, 256}) {
        const Stats s = mixedLoad(srv.port, users, conns, seconds);
        const std::string label = std::to_string(conns) + " connections";
        printRow(label.c_str(), s);
        for (const auto &[status, n] : s.failures) std::printf("    %d answers: %s\n", n, status.c_str());
        std::fflush(stdout);
    }
    }

    // 4. Normal requests beside 64 clients stuck in their request heads.
    if (part("slow")) {
    std::printf("\nlist page on one connection, alone and beside 64 slow-header clients, 10 s each\n");
    header();
    const Stats alone = listLoad(srv.port, tokens[0], events, 1, 10);
    printRow("alone", alone);
    {
        SlowClients slow(srv.port, 64);
        // Gives the 64 clients a second to connect and start trickling bytes before measuring.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Stats beside = listLoad(srv.port, tokens[0], events, 1, 10);
        printRow("beside 64 slow-header clients", beside);
        std::printf("max beside / max alone: %.2f\n", beside.max() / std::max(0.001, alone.max()));
    }
    }
    if (part("search")) {
        std::printf("\nsearch, SQLite");
        searchFigures(srv.port, tokens[0], events, listSeconds);
        if (!pgAddress.empty()) {
            {
                // Empties the schema so the PostgreSQL server starts from an empty database like
                // the SQLite one.
                mirelune::Connection admin(pgAddress);
                admin.execScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
            }
            const std::string key = "/tmp/mirelune-bench-jwt.key";
            {
                std::ofstream k(key);
                k << std::string(48, 'b');
            }
            Server pg(binary, "pg", {"--db", pgAddress, "--jwt-secret-file", key});
            const std::string token = pg.user("13800009999");
            // Salt 1, matching the seeding used for the SQLite search rows.
            seed(pg.port, token, events, 1);
            std::printf("\nsearch, PostgreSQL");
            searchFigures(pg.port, token, events, listSeconds);
        }
    }
    if (part("stores")) storesComparison(binary, pgAddress, seconds);
    // The writes part uses the shorter --list-seconds per row.
    if (part("writes")) writeFigures(binary, pgAddress, listSeconds);
    std::printf("load average at end: %s", readFile("/proc/loadavg").c_str());
    return 0;
}
