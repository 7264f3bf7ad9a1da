// Connections: heads that are too long, too many or too slow are refused; slow and idle clients never
// keep a normal request from its answer; kept-alive connections end after their bounds.
#include "guarded_server.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace mirelune;
using namespace mirelune::test;

namespace {

// A plain loopback socket, for what an HTTP client library would not send.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
        timeval tv{10, 0}; // a hung server fails the test instead of hanging it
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
