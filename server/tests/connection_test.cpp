// Connections: heads that are too long, too many or too slow are refused, and bodies framed two ways
// at once; slow, idle and greedy clients never keep a normal request from another address from its
// answer; kept-alive connections end after their bounds.
#include "guarded_server.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// A plain loopback socket, for what an HTTP client library would not send; from another loopback
// address when asked (all of 127.0.0.0/8 reaches the server).
class RawClient {
public:
    explicit RawClient(int port, const char *from = nullptr, int waitSeconds = 10) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in src{};
            src.sin_family = AF_INET;
            inet_pton(AF_INET, from, &src.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr *>(&src), sizeof(src)) != 0) return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
        timeval tv{waitSeconds, 0}; // a hung server fails the test instead of hanging it
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    bool send(const std::string &s) { return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); }
    // Everything until the server closes (or the receive limit passes: closedByServer() is false then).
    std::string readToClose() {
        std::string out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) {
                closed_ = n == 0 || errno == ECONNRESET;
                break;
            }
            out.append(buf, size_t(n));
        }
        return out;
    }
    bool closedByServer() const { return closed_; }
    // Up to the end of one head (an interim "100 Continue", say).
    std::string readHead() {
        std::string out;
        char ch;
        while (out.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &ch, 1, 0) == 1) out += ch;
        return out;
    }
    // One answer with a Content-Length body.
    std::string readAnswer() {
        std::string out;
        char buf[4096];
        for (;;) {
            const auto headEnd = out.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto cl = out.find("Content-Length: ");
                if (cl != std::string::npos && cl < headEnd &&
                    out.size() >= headEnd + 4 + std::stoul(out.substr(cl + 16)))
                    return out;
            }
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) return out;
            out.append(buf, size_t(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

std::string statusLine(const std::string &answer) { return answer.substr(0, answer.find("\r\n")); }

std::string getRequest(const std::string &path, const std::string &extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

std::string postHead(const std::string &path, const std::string &extra) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

const std::string kSignIn = R"({"username":"nobody","password":"pass1234"})";

std::string hex(size_t n) {
    char b[16];
    std::snprintf(b, sizeof(b), "%zx", n);
    return b;
}

} // namespace

TEST(Connections, HeadsBeyondBoundsRefused) {
    Config cfg;
    cfg.headTimeoutMs = 300;
    cfg.bodyTimeoutMs = 300;
    TestServer s(cfg);
    std::string manyLines, bigHeader;
    for (int i = 0; i < 200; ++i) manyLines += "X-Pad-" + std::to_string(i) + ": 1\r\n";
    bigHeader = "X-Big: " + std::string(8000, 'a') + "\r\nX-Big2: " + std::string(8000, 'b') + "\r\nX-Big3: " +
                std::string(8000, 'c') + "\r\n";
    struct Case {
        const char *name;
        std::string bytes;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"200 header lines", getRequest("/api/auth/me", manyLines), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"24 KiB of headers", getRequest("/api/auth/me", bigHeader), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"head never finished", "GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1", "HTTP/1.1 408 Request Timeout"},
        {"body shorter than declared", "POST /api/feedback HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{", "HTTP/1.1 408 Request Timeout"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(s.backendPort());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(c.bytes));
        const std::string answer = raw.readToClose();
        EXPECT_TRUE(raw.closedByServer());
        EXPECT_EQ(statusLine(answer), c.status);
        EXPECT_NE(answer.find("\"message\":\""), std::string::npos) << answer;
    }
    // Within the bounds, the same server answers.
    EXPECT_EQ(s.get("/api/auth/me").status, 401);
}

TEST(Connections, SlowAndIdleClientsLeaveWorkersFree) {
    Config cfg;
    cfg.threads = 4;
    TestServer s(cfg);
    const std::string token = s.signUp("13855556666");
    // Four times as many connections as workers: half stuck in the middle of a head, half idle after a request.
    std::vector<std::unique_ptr<RawClient>> slow, idle;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawClient>(s.backendPort()));
        ASSERT_TRUE(slow.back()->send("GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        idle.push_back(std::make_unique<RawClient>(s.backendPort()));
        ASSERT_TRUE(idle.back()->send(getRequest("/api/auth/me")));
        EXPECT_EQ(statusLine(idle.back()->readAnswer()), "HTTP/1.1 401 Unauthorized");
    }
    // With one worker per connection these would wait for the keep-alive and head limits (seconds);
    // the client gives up after one second.
    httplib::Client c("127.0.0.1", s.backendPort());
    c.set_read_timeout(1, 0);
    c.set_connection_timeout(1, 0);
    for (int i = 0; i < 8; ++i) {
        auto r = c.Get("/api/auth/me", httplib::Headers{{"Authorization", "Bearer " + token}});
        ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
}

TEST(Connections, KeepAliveBounded) {
    Config cfg;
    cfg.maxRequestsPerConnection = 3;
    cfg.keepAliveIdleMs = 200;
    TestServer s(cfg);
    {
        // Three requests sent at once on one connection: all answered, the last one closes it.
        RawClient raw(s.backendPort());
        ASSERT_TRUE(raw.send(getRequest("/api/auth/me") + getRequest("/api/auth/me") + getRequest("/api/auth/me") +
                             getRequest("/api/auth/me")));
        const std::string all = raw.readToClose();
        size_t answers = 0;
        for (auto p = all.find("HTTP/1.1 401"); p != std::string::npos; p = all.find("HTTP/1.1 401", p + 1)) ++answers;
        EXPECT_EQ(answers, 3u) << all;
        EXPECT_NE(all.find("Connection: close"), std::string::npos);
    }
    {
        // An idle kept-alive connection is closed by the server (the receive limit is 10 s).
        RawClient raw(s.backendPort());
        ASSERT_TRUE(raw.send(getRequest("/api/auth/me")));
        EXPECT_EQ(statusLine(raw.readAnswer()), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(raw.readToClose(), "");
        EXPECT_TRUE(raw.closedByServer());
    }
}

TEST(Connections, ParallelWritesNeverLocked) {
    TestServer s;
    const std::string token = s.signUp("13855557777");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    std::mutex mu;
    std::string firstFailure;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", s.backendPort());
            const httplib::Headers h{{"Authorization", "Bearer " + token}};
            for (int i = 0; i < 20; ++i) {
                const std::string body = solarEvent("并发" + std::to_string(t) + "-" + std::to_string(i), 2030, 5, 1).dump();
                auto r = c.Post("/api/event/create", h, body, "application/json");
                if (r && r->status == 200) {
                    const std::string id = std::to_string(Json::parse(r->body)["id"].get<int64_t>());
                    auto u = c.Put("/api/event/update/" + id, h, body, "application/json");
                    const bool deleted = i % 2 == 0 || [&] {
                        auto d = c.Delete("/api/event/delete/" + id, h);
                        return d && d->status == 200;
                    }();
                    if (u && u->status == 200 && deleted) continue;
                }
                ++failures;
                std::lock_guard lk(mu);
                if (firstFailure.empty()) firstFailure = r ? r->body : httplib::to_string(r.error());
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    EXPECT_EQ(s.get("/api/event/getActive/page?page=0&size=1", token).json["totalElements"], 160);
}

// A second server on a port in use must fail to start, not share the port and take half its
// connections (with its own signing key, the sessions of the first fail there).
TEST(Connections, PortInUseRefused) {
    TestServer s;
    GuardedServer second(ConnectionLimits{});
    EXPECT_FALSE(second.bind_to_port("127.0.0.1", s.backendPort()));
    EXPECT_EQ(s.get("/api/auth/me").status, 401);
}

// Bodies are read whole before a worker takes them, and framing two readers could take two ways is
// refused at once (the body limit here is a minute: waiting for it fails the test).
TEST(Connections, BodyFramingJudgedBeforeAWorker) {
    Config cfg;
    cfg.bodyTimeoutMs = 60000;
    TestServer s(cfg);
    const std::string chunked = hex(kSignIn.size()) + "\r\n" + kSignIn + "\r\n0\r\n\r\n";
    const std::string big(70000, 'a');
    struct Case {
        const char *name;
        std::string bytes;
        std::string status;
        std::string afterContinue; // sent once the server asked for it
    };
    const std::vector<Case> cases = {
        {"length of -1", postHead("/api/auth/login", "Content-Length: -1\r\n") + "{", "HTTP/1.1 400 Bad Request", ""},
        {"length no number", postHead("/api/auth/login", "Content-Length: 1x\r\n") + "{", "HTTP/1.1 400 Bad Request", ""},
        {"two lengths", postHead("/api/auth/login", "Content-Length: 1\r\nContent-Length: 2\r\n") + "{", "HTTP/1.1 400 Bad Request", ""},
        {"length and chunks", postHead("/api/auth/login", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + "1\r\n{",
         "HTTP/1.1 400 Bad Request", ""},
        {"chunks and length", postHead("/api/auth/login", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n") + "1\r\n{",
         "HTTP/1.1 400 Bad Request", ""},
        {"coding other than chunks", postHead("/api/auth/login", "Transfer-Encoding: gzip, chunked\r\n") + "1\r\n{",
         "HTTP/1.1 400 Bad Request", ""},
        {"chunk size no number", postHead("/api/auth/login", "Transfer-Encoding: chunked\r\n") + "zz\r\n{",
         "HTTP/1.1 400 Bad Request", ""},
        {"length beyond the body limit", postHead("/api/auth/login", "Content-Length: 100000000\r\n") + "{",
         "HTTP/1.1 413 Payload Too Large", ""},
        {"chunks beyond the body limit", postHead("/api/auth/login", "Transfer-Encoding: chunked\r\n") + hex(big.size()) + "\r\n" + big,
         "HTTP/1.1 413 Payload Too Large", ""},
        {"body below the least rate", postHead("/api/auth/login", "Content-Length: 64\r\n") + "{", "HTTP/1.1 408 Request Timeout", ""},
        {"neither length nor chunks: no body", postHead("/api/auth/refresh", ""), "HTTP/1.1 401 Unauthorized", ""},
        {"chunked body", postHead("/api/auth/login", "Transfer-Encoding: chunked\r\n") + chunked, "HTTP/1.1 401 Unauthorized", ""},
        {"body after 100 Continue",
         postHead("/api/auth/login", "Expect: 100-continue\r\nContent-Length: " + std::to_string(kSignIn.size()) + "\r\n"),
         "HTTP/1.1 401 Unauthorized", kSignIn},
        {"chunks after 100 Continue", postHead("/api/auth/login", "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n"),
         "HTTP/1.1 401 Unauthorized", chunked},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(s.backendPort(), nullptr, 5);
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(c.bytes));
        if (!c.afterContinue.empty()) {
            EXPECT_EQ(raw.readHead(), "HTTP/1.1 100 Continue\r\n\r\n");
            ASSERT_TRUE(raw.send(c.afterContinue));
        }
        const std::string answer = c.status.find(" 401 ") != std::string::npos ? raw.readAnswer() : raw.readToClose();
        EXPECT_EQ(statusLine(answer), c.status) << answer;
        EXPECT_NE(answer.find("\"message\":\""), std::string::npos) << answer;
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << "one interim answer only";
        if (c.status.find(" 401 ") == std::string::npos) EXPECT_TRUE(raw.closedByServer());
    }
}

// What a few clients at one address do, while a normal request comes from another address.
TEST(Connections, NobodyStallsEverybody) {
    using Hold = std::vector<std::unique_ptr<RawClient>>;
    auto many = [](TestServer &s, int n, const std::string &bytes) {
        Hold h;
        for (int i = 0; i < n; ++i) {
            h.push_back(std::make_unique<RawClient>(s.backendPort()));
            h.back()->send(bytes); // beyond the address's share the server has closed it already
        }
        return h;
    };
    struct Case {
        const char *name;
        std::function<Hold(TestServer &)> attack;
    };
    const std::vector<Case> cases = {
        {"64 slow chunked bodies",
         [&](TestServer &s) { return many(s, 64, postHead("/api/auth/login", "Transfer-Encoding: chunked\r\n") + "40\r\n{"); }},
        {"64 slow bodies after 100 Continue",
         [&](TestServer &s) { return many(s, 64, postHead("/api/auth/login", "Expect: 100-continue\r\nContent-Length: 64\r\n")); }},
        {"64 bodies of length -1",
         [&](TestServer &s) { return many(s, 64, postHead("/api/auth/login", "Content-Length: -1\r\n") + "{"); }},
        {"64 slow bodies of a declared length",
         [&](TestServer &s) { return many(s, 64, postHead("/api/auth/login", "Content-Length: 64\r\n") + "{"); }},
        {"64 slow bodies longer than the limit",
         [&](TestServer &s) { return many(s, 64, postHead("/api/auth/login", "Content-Length: 100000000\r\n") + "{"); }},
        {"1200 half-sent heads", [&](TestServer &s) { return many(s, 1200, "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n"); }},
        {"200 parallel sign-ins to unknown names",
         [&](TestServer &s) {
             const std::string bytes = postHead("/api/auth/login", "Content-Length: " + std::to_string(kSignIn.size()) + "\r\n") + kSignIn;
             Hold h = many(s, 200, bytes);
             return h;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Config cfg;
        cfg.maxConnectionsPerClient = 1000; // the share per address is another test's; here the guard alone
        if (std::string(c.name).find("heads") != std::string::npos) cfg.maxConnectionsPerClient = 64;
        TestServer s(cfg);
        Hold held = c.attack(s);
        // Well under the 10-s body limit and the seconds a queue of password checks takes.
        RawClient normal(s.backendPort(), "127.0.0.2", 2);
        ASSERT_TRUE(normal.connected());
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(normal.send(getRequest("/api/auth/me")));
        EXPECT_EQ(statusLine(normal.readAnswer()), "HTTP/1.1 401 Unauthorized");
        std::printf("%s: another address answered in %.1f ms\n", c.name,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (std::string(c.name).find("sign-ins") != std::string::npos) {
            // Each was checked against a dummy hash or refused at once, none left waiting.
            int checked = 0, refused = 0;
            for (auto &h : held) {
                const std::string a = h->readAnswer();
                const std::string line = statusLine(a);
                if (line == "HTTP/1.1 401 Unauthorized") ++checked;
                else if (line == "HTTP/1.1 429 Too Many Requests" && a.find("登录请求过多，请稍后再试") != std::string::npos) ++refused;
                else ADD_FAILURE() << a;
            }
            EXPECT_GT(checked, 0);
            EXPECT_GT(refused, 0);
        }
    }
}

TEST(Connections, SharePerClientAddress) {
    Config cfg;
    cfg.maxConnectionsPerClient = 3;
    cfg.trustedProxies = {"127.0.0.5"};
    TestServer s(cfg);
    std::vector<std::unique_ptr<RawClient>> held;
    auto open = [&](const char *from, const std::string &bytes) {
        held.push_back(std::make_unique<RawClient>(s.backendPort(), from, 5));
        EXPECT_TRUE(held.back()->send(bytes));
        return held.back().get();
    };
    const std::string me = getRequest("/api/auth/me");
    struct Case {
        const char *name;
        const char *from;
        std::string bytes;
        std::string status;
    };
    const std::string half = "GET /api/auth/me HTTP/1.1\r\n";
    const std::vector<Case> cases = {
        {"first of an address", "127.0.0.1", half, ""},
        {"second", "127.0.0.1", half, ""},
        {"third", "127.0.0.1", half, ""},
        {"fourth of the same address", "127.0.0.1", me, "HTTP/1.1 429 Too Many Requests"},
        {"another address", "127.0.0.2", me, "HTTP/1.1 401 Unauthorized"},
        // A trusted proxy is exempt; the clients it names are counted instead.
        {"proxy for client 1", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.1\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 2", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.2\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 3", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.3\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 4", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.4\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 9", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.9\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 9 again", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.9\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 9, a third time", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.9\r\n"), "HTTP/1.1 401 Unauthorized"},
        {"proxy for client 9, a fourth time", "127.0.0.5", getRequest("/api/auth/me", "X-Real-IP: 10.0.0.9\r\n"), "HTTP/1.1 429 Too Many Requests"},
        {"proxy for itself", "127.0.0.5", me, "HTTP/1.1 401 Unauthorized"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient *r = open(c.from, c.bytes);
        if (!c.status.empty()) EXPECT_EQ(statusLine(r->readAnswer()), c.status);
    }
    // A connection closed gives its place back.
    held.erase(held.begin());
    for (int i = 0; i < 50; ++i) {
        RawClient again(s.backendPort(), "127.0.0.1", 5);
        ASSERT_TRUE(again.send(me));
        if (statusLine(again.readAnswer()) == "HTTP/1.1 401 Unauthorized") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the server sees the close a moment later
    }
    ADD_FAILURE() << "the closed connection's place was not given back";
}
