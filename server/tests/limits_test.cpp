// Limits that stop account takeover and overload: SMS codes per number, client, network and minute, wrong
// codes per number, sign-in tries per account under parallel requests, and memory of parallel
// password checks.
#include "test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// A request from another loopback address (all of 127.0.0.0/8 reaches the server), so that limits
// per client address can be seen; httplib's client cannot choose its source address.
Reply postFrom(int port, const std::string &sourceIp, const std::string &path, const Json &body) {
    Reply out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, sourceIp.c_str(), &src.sin_addr);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(uint16_t(port));
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof(src)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof(dst)) != 0) {
        ::close(fd);
        ADD_FAILURE() << "cannot connect from " << sourceIp;
        return out;
    }
    const std::string b = body.dump();
    const std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Connection: close\r\nContent-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
    (void)!::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;) answer.append(buf, size_t(n));
    ::close(fd);
    if (answer.size() > 12) out.status = std::atoi(answer.c_str() + 9);
    const auto bodyAt = answer.find("\r\n\r\n");
    out.body = bodyAt == std::string::npos ? "" : answer.substr(bodyAt + 4);
    out.json = Json::parse(out.body, nullptr, false);
    if (out.json.is_discarded()) out.json = nullptr;
    return out;
}

std::string wrongOf(const std::string &code) { return code == "000000" ? "111111" : "000000"; }

// Peak resident memory of this process since the last reset.
long peakKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace

TEST(Limits, CodeRequestsAndGuesses) {
    enum class Act { Send, Wrong, Right };
    struct Step {
        int64_t advance; // seconds before the step
        Act act;
        std::string phone, from;
        int status;
        std::string message; // empty: not checked
    };
    const std::string P = "13912340000", Q = "13912340001", L = "127.0.0.1";
    const std::string soon = "验证码发送过于频繁，请稍后再试";
    const std::string hourly = "该手机号获取验证码过于频繁，请1小时后再试";
    const std::string daily = "该手机号今日获取验证码次数已达上限，请明天再试";
    const std::string guesses = "验证码错误次数过多，请稍后再试";
    struct Case {
        const char *name;
        std::vector<Step> steps;
        Config cfg = {};
    };
    std::vector<Case> cases;
    {
        Case c{"the minute between codes outlives a code killed by five wrong tries", {{0, Act::Send, P, L, 200, ""}}};
        for (int i = 0; i < 5; ++i) c.steps.push_back({0, Act::Wrong, P, L, 400, "验证码错误或已过期"});
        c.steps.push_back({0, Act::Send, P, L, 429, soon});
        c.steps.push_back({59, Act::Send, P, L, 429, soon});
        c.steps.push_back({1, Act::Send, P, L, 200, ""});
        c.steps.push_back({0, Act::Right, P, L, 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"five codes per number per hour", {}};
        for (int i = 0; i < 5; ++i) c.steps.push_back({i ? 61 : 0, Act::Send, P, L, 200, ""});
        c.steps.push_back({61, Act::Send, P, L, 429, hourly});
        c.steps.push_back({0, Act::Send, Q, L, 200, ""}); // another number is not held up
        c.steps.push_back({3600 - 5 * 61, Act::Send, P, L, 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"ten codes per number per day", {}};
        for (int i = 0; i < 10; ++i) c.steps.push_back({i ? 1300 : 0, Act::Send, P, L, 200, ""});
        c.steps.push_back({1300, Act::Send, P, L, 429, daily});
        c.steps.push_back({86400 - 10 * 1300, Act::Send, P, L, 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"ten codes per client address per minute", {}};
        for (int i = 0; i < 10; ++i) c.steps.push_back({0, Act::Send, "1391234100" + std::to_string(i), "127.0.0.2", 200, ""});
        c.steps.push_back({0, Act::Send, "13912341010", "127.0.0.2", 429, "请求过于频繁，请稍后再试"});
        c.steps.push_back({0, Act::Send, "13912341011", "127.0.0.3", 200, ""});
        c.steps.push_back({60, Act::Send, "13912341012", "127.0.0.2", 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"fifty codes per client address per day", {}};
        for (int i = 0; i < 50; ++i)
            c.steps.push_back({i % 10 ? 0 : 61, Act::Send, "139123430" + std::to_string(10 + i), "127.0.0.2", 200, ""});
        c.steps.push_back({61, Act::Send, "13912343099", "127.0.0.2", 429, "请求过于频繁，请稍后再试"});
        c.steps.push_back({0, Act::Send, "13912343099", "127.0.0.3", 200, ""});
        c.steps.push_back({86400 - 5 * 61, Act::Send, "13912343098", "127.0.0.2", 200, ""});
        cases.push_back(c);
    }
    {
        // Addresses next to each other are mostly one client's: they share a budget.
        Case c{"thirty codes per /24 network per minute", {}};
        for (int i = 0; i < 30; ++i)
            c.steps.push_back({0, Act::Send, "139123440" + std::to_string(10 + i), "127.0.3." + std::to_string(1 + i / 10), 200, ""});
        c.steps.push_back({0, Act::Send, "13912344099", "127.0.3.9", 429, "请求过于频繁，请稍后再试"});
        c.steps.push_back({0, Act::Send, "13912344099", "127.0.4.9", 200, ""});
        c.steps.push_back({60, Act::Send, "13912344098", "127.0.3.9", 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"the overall cap per minute is the operator's", {}};
        c.cfg.smsPerMinute = 60;
        for (int i = 0; i < 60; ++i)
            c.steps.push_back({0, Act::Send, "139123420" + std::to_string(10 + i), "127.0." + std::to_string(1 + i / 10) + ".1", 200, ""});
        c.steps.push_back({0, Act::Send, "13912342099", "127.0.9.1", 429, "短信服务繁忙，请稍后再试"});
        c.steps.push_back({60, Act::Send, "13912342099", "127.0.9.1", 200, ""});
        cases.push_back(c);
    }
    {
        // With the default cap, a handful of addresses in a handful of networks spend a small part
        // of it: everyone else is still sent codes.
        Case c{"a few networks cannot spend the overall budget", {}};
        for (int i = 0; i < 60; ++i)
            c.steps.push_back({0, Act::Send, "139123450" + std::to_string(10 + i), "127.0." + std::to_string(1 + i / 10) + ".1", 200, ""});
        for (int i = 0; i < 6; ++i)
            c.steps.push_back({0, Act::Send, "1391234519" + std::to_string(i), "127.0." + std::to_string(1 + i) + ".1", 429, "请求过于频繁，请稍后再试"});
        c.steps.push_back({0, Act::Send, "13912345199", "127.0.9.1", 200, ""});
        cases.push_back(c);
    }
    {
        Case c{"ten wrong codes per number per day; then even the right one is not compared", {}};
        for (int round = 0; round < 2; ++round) {
            c.steps.push_back({61, Act::Send, P, L, 200, ""});
            for (int i = 0; i < 5; ++i) c.steps.push_back({0, Act::Wrong, P, L, 400, ""});
        }
        c.steps.push_back({61, Act::Send, P, L, 200, ""});
        c.steps.push_back({0, Act::Right, P, L, 429, guesses});
        c.steps.push_back({86400, Act::Send, P, L, 200, ""});
        c.steps.push_back({0, Act::Right, P, L, 200, ""});
        cases.push_back(c);
    }
    {
        // Twenty wrong codes over two days: the number is open again a day after the last of them.
        Case c{"guessing keeps the owner out for no more than a day", {}};
        for (int day = 0; day < 2; ++day)
            for (int round = 0; round < 2; ++round) {
                c.steps.push_back({round ? 61 : 86400, Act::Send, P, L, 200, ""});
                for (int i = 0; i < 5; ++i) c.steps.push_back({0, Act::Wrong, P, L, 400, ""});
            }
        c.steps.push_back({86400, Act::Send, P, L, 200, ""});
        c.steps.push_back({0, Act::Right, P, L, 200, ""});
        cases.push_back(c);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer s(c.cfg);
        int n = 0;
        for (const auto &st : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            s.clock().advance(st.advance);
            Reply r;
            if (st.act == Act::Send) {
                r = postFrom(s.backendPort(), st.from, "/api/auth/send-sms", Json{{"phoneNumber", st.phone}});
            } else {
                const std::string code = st.act == Act::Right ? s.lastCode(st.phone) : wrongOf(s.lastCode(st.phone));
                r = postFrom(s.backendPort(), st.from, "/api/auth/register-with-sms",
                             Json{{"username", st.phone}, {"password", "abc12345"}, {"phoneNumber", st.phone},
                                  {"verificationCode", code}});
            }
            EXPECT_EQ(r.status, st.status) << r.body;
            if (!st.message.empty()) EXPECT_EQ(r.json["message"], st.message);
        }
    }
}

// The takeover of before: ask for a reset code, guess, ask again, as fast as the server answers.
// Only answers that compared a guess with a live code (400) can be a hit; each has a chance of at
// most 1 in 999,996 (six digits, up to four numbers already ruled out for that code). The owner is
// never kept out for longer than a day after the guessing stops.
TEST(Limits, FastestResetGuesserStaysBelowOneInTenThousandPerDay) {
    TestServer s;
    const std::string phone = "13912349999";
    s.signUp(phone, "owner1234");
    std::mt19937 rng(7);
    const int days = 60;
    int compared = 0, refused = 0;
    for (int hour = 0; hour < days * 24; ++hour) {
        s.clock().advance(3600);
        s.post("/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "RESET"}});
        for (int i = 0; i < 5; ++i) {
            char guess[8];
            std::snprintf(guess, sizeof(guess), "%06u", unsigned(rng() % 1000000));
            auto r = s.post("/api/auth/reset-password",
                            Json{{"phoneNumber", phone}, {"verificationCode", guess}, {"newPassword", "taken1234"}});
            ASSERT_NE(r.status, 200) << "the guesser took the account";
            (r.status == 400 ? compared : refused)++;
            if (r.status == 429) break;
        }
    }
    const double perDay = double(compared) / days / 999996.0;
    std::printf("fastest guesser: %d guesses compared, %d refused in %d days: chance per day <= %.2e\n", compared,
                refused, days, perDay);
    EXPECT_LE(compared, (days + 1) * 10) << "10 wrong codes per number in any 24 hours";
    EXPECT_LT(perDay, 1e-4);
    EXPECT_FALSE(s.login(phone, "owner1234").empty());
    // A day after the last guess, the owner resets the password with their own code.
    s.clock().advance(86400);
    ASSERT_EQ(s.post("/api/auth/send-sms", Json{{"phoneNumber", phone}, {"purpose", "RESET"}}).status, 200);
    EXPECT_EQ(s.post("/api/auth/reset-password", Json{{"phoneNumber", phone}, {"verificationCode", s.lastCode(phone)},
                                                      {"newPassword", "owner5678"}})
                  .status,
              200);
}

TEST(Limits, SignInTriesReservedPerAccount) {
    Config cfg;
    cfg.threads = 64; // every try is handled at once
    cfg.maxConnectionsPerClient = 128; // all from one address, beside the test's own connection
    TestServer s(cfg);
    const std::string phone = "13912348888";
    s.signUp(phone, "owner1234");
    ASSERT_EQ(s.put("/api/auth/profile", Json{{"username", "小林"}}, s.login(phone, "owner1234")).status, 200);

    // 64 wrong passwords at once: at most five reach the password check (401), the rest are refused
    // (429: the account's tries are being checked, or every hash slot is busy).
    std::vector<std::thread> threads;
    std::atomic<int> checked{0}, locked{0}, other{0};
    for (int i = 0; i < 64; ++i)
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", s.backendPort());
            c.set_read_timeout(60, 0);
            const std::string name = i % 2 ? phone : "小林"; // both names are the same account
            auto r = c.Post("/api/auth/login", Json{{"username", name}, {"password", "wrong" + std::to_string(i) + "x1"}}.dump(),
                            "application/json");
            if (r && r->status == 401) ++checked;
            else if (r && r->status == 429) ++locked;
            else ++other;
        });
    for (auto &t : threads) t.join();
    EXPECT_LE(checked.load(), 5);
    EXPECT_EQ(checked.load() + locked.load(), 64);
    EXPECT_EQ(other.load(), 0);
    // Refused tries were never checked; the rest of the five, one at a time, are.
    for (int i = checked.load(); i < 5; ++i)
        EXPECT_EQ(s.post("/api/auth/login", Json{{"username", phone}, {"password", "wrong1234"}}).status, 401);
    auto r = s.post("/api/auth/login", Json{{"username", phone}, {"password", "owner1234"}});
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.json["message"], "登录失败次数过多，请15分钟后再试");
    s.clock().advance(900);
    EXPECT_FALSE(s.login("小林", "owner1234").empty());
}

TEST(Limits, ParallelSignInsBoundedInMemory) {
    Config cfg;
    cfg.threads = 64; // every sign-in is handled at once
    cfg.maxConnectionsPerClient = 128;
    TestServer s(cfg);
    resetPeak();
    const long before = peakKiB();
    // Names of no account: each still runs a full password check, so that no lock cuts the run short.
    std::vector<std::thread> threads;
    std::atomic<int> answered{0}, checked{0};
    for (int i = 0; i < 64; ++i)
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", s.backendPort());
            c.set_read_timeout(60, 0);
            auto r = c.Post("/api/auth/login", Json{{"username", "nobody" + std::to_string(i)}, {"password", "pass1234"}}.dump(),
                            "application/json");
            // Checked, or refused at once while every hash slot is busy.
            if (r && r->status == 401) ++checked;
            if (r && (r->status == 401 || (r->status == 429 && Json::parse(r->body)["message"] == "登录请求过多，请稍后再试")))
                ++answered;
        });
    for (auto &t : threads) t.join();
    const long peak = peakKiB();
    std::printf("64 parallel sign-ins: peak %ld MiB (before %ld MiB)\n", peak / 1024, before / 1024);
    EXPECT_EQ(answered.load(), 64);
    EXPECT_GT(checked.load(), 0);
    ASSERT_GT(peak, 0);
    // What the sign-ins added to the process (a sanitizer build starts far higher).
    EXPECT_LT(peak - before, 600L * 1024) << "each running check takes 64 MiB";
}
