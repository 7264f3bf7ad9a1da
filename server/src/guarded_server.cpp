#include "guarded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace mirelune {

using Clk = std::chrono::steady_clock;

struct GuardedServer::Conn {
    int fd = -1;
    std::string buf; // received and not yet handed to the parser
    int served = 0;
    bool started = false;    // the current request's first byte has arrived
    bool headDone = false;
    bool closeAfter = false; // answer this request, then close
    bool draining = false;   // refused: what the client still sends is read and dropped until it stops
    Clk::time_point since;   // idle since, or the request's first byte
    Clk::time_point headAt;  // the end of the current request's head arrived
    Clk::time_point readyAt; // the whole current request had arrived
    size_t bodyAt = 0;       // where its body starts in buf
    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;
    bool viaProxy = false;
    std::string countedFor; // the client address this connection counts for, if any
};

namespace {

// The accept loop hands each socket over at once; no thread is needed for that.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

int msLeft(Clk::time_point deadline) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clk::now()).count();
    return ms <= 0 ? 0 : int(std::min<int64_t>(ms, 60000));
}

void addressOf(int fd, bool peer, std::string &ip, int &port) {
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    if ((peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len)
              : getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len)) != 0)
        return;
    char host[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof(host));
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof(host));
        port = ntohs(v6->sin6_port);
    }
    ip = host;
}

bool iequalsPrefix(const std::string &s, size_t at, const char *name) {
    const size_t n = std::strlen(name);
    if (s.size() < at + n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != name[i]) return false;
    return true;
}

// A refusal the guard writes itself, then closes: the client broke a bound before httplib saw it.
void refuse(int fd, int status, const char *reason, const std::string &message) {
    const std::string body = "{\"message\":\"" + message + "\"}";
    const std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                            "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool iequals(const std::string &a, const char *b) {
    const size_t n = std::strlen(b);
    return a.size() == n && iequalsPrefix(a, 0, b);
}

std::string trimmed(const std::string &s, size_t from, size_t to) {
    while (from < to && (s[from] == ' ' || s[from] == '\t')) ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t')) --to;
    return s.substr(from, to - from);
}

// What the guard needs from a complete head (up to `end`, the start of its empty line).
struct Head {
    int lengths = 0, codings = 0;
    std::string length, coding, realIp;
    size_t expectAt = std::string::npos, expectEnd = 0; // an "Expect: 100-continue" line
};

Head readHead(const std::string &b, size_t end) {
    Head h;
    for (size_t at = b.find("\r\n") + 2; at < end;) {
        const size_t eol = b.find("\r\n", at);
        const size_t colon = b.find(':', at);
        if (colon < eol) {
            const std::string name = trimmed(b, at, colon), value = trimmed(b, colon + 1, eol);
            if (iequals(name, "content-length")) ++h.lengths, h.length = value;
            else if (iequals(name, "transfer-encoding")) ++h.codings, h.coding = value;
            else if (iequals(name, "x-real-ip")) h.realIp = value;
            else if (iequals(name, "expect") && iequals(value, "100-continue")) h.expectAt = at, h.expectEnd = eol + 2;
        }
        at = eol + 2;
    }
    return h;
}

enum class Chunks { Partial, Done, Bad, TooLarge };

// Walks a chunked body from `at`. httplib takes neither trailers nor more than maxBody decoded bytes.
Chunks chunkedBody(const std::string &b, size_t at, size_t maxBody) {
    size_t total = 0;
    for (;;) {
        const size_t eol = b.find("\r\n", at);
        if (eol == std::string::npos) return b.size() - at > 256 ? Chunks::Bad : Chunks::Partial;
        size_t p = at, size = 0, digits = 0;
        for (; p < eol && std::isxdigit(static_cast<unsigned char>(b[p])); ++p) {
            if (++digits > 8) return Chunks::Bad;
            const char ch = char(std::tolower(static_cast<unsigned char>(b[p])));
            size = size * 16 + size_t(ch <= '9' ? ch - '0' : ch - 'a' + 10);
        }
        while (p < eol && (b[p] == ' ' || b[p] == '\t')) ++p;
        if (!digits || (p < eol && b[p] != ';')) return Chunks::Bad;
        total += size;
        if (total > maxBody) return Chunks::TooLarge;
        at = eol + 2;
        if (size == 0) {
            if (b.size() < at + 2) return Chunks::Partial;
            return b.compare(at, 2, "\r\n") == 0 ? Chunks::Done : Chunks::Bad;
        }
        if (b.size() < at + size + 2) return Chunks::Partial;
        if (b.compare(at + size, 2, "\r\n") != 0) return Chunks::Bad;
        at += size + 2;
    }
}

// Chunk lines may take this much beside the data before the body counts as too large.
size_t encodedMax(size_t maxBody) { return 2 * maxBody + 16 * 1024; }

// What a buffered request still needs before a worker may take it.
enum class Ready { Wait, Go, TooLarge, BadFraming, BodyTooLarge };

Ready examine(GuardedServer::Conn &c, const ConnectionLimits &lim, size_t maxBody) {
    // Empty lines between requests are allowed before a request line.
    size_t lead = 0;
    while (lead + 1 < c.buf.size() && c.buf[lead] == '\r' && c.buf[lead + 1] == '\n') lead += 2;
    if (lead) c.buf.erase(0, lead);
    if (c.buf.empty()) return Ready::Wait;
    const size_t end = c.buf.find("\r\n\r\n");
    const size_t headLen = end == std::string::npos ? c.buf.size() : end + 4;
    const size_t lines = size_t(std::count(c.buf.begin(), c.buf.begin() + std::ptrdiff_t(headLen), '\n'));
    // Request line, header lines, empty line.
    if (headLen > lim.maxHeadBytes || lines > size_t(lim.maxHeaderLines) + 2) return Ready::TooLarge;
    if (end == std::string::npos) return Ready::Wait;
    if (!c.headDone) c.headAt = Clk::now();
    c.headDone = true;
    c.bodyAt = end + 4;
    // The whole body is read here, so a worker never waits for one. Framing the parser could read
    // another way than a proxy in front (both a length and chunks, two lengths, a length that is
    // no number) is refused before anything reads it.
    const Head h = readHead(c.buf, end);
    if (h.lengths + h.codings > 1) return Ready::BadFraming;
    Ready ready = Ready::Go;
    if (!h.lengths && !h.codings) {
        // A request with neither has no body; the parser would otherwise read a POST's body to
        // the connection's end and refuse it at the read time-out. Added after the last header,
        // so the offsets read above still hold.
        static const std::string none = "Content-Length: 0\r\n";
        c.buf.insert(end + 2, none);
        c.bodyAt += none.size();
    } else if (h.lengths) {
        if (h.length.empty() || h.length.size() > 12 || h.length.find_first_not_of("0123456789") != std::string::npos)
            return Ready::BadFraming;
        const size_t len = std::stoull(h.length);
        if (len > maxBody) return Ready::BodyTooLarge;
        if (c.buf.size() < c.bodyAt + len) ready = Ready::Wait;
    } else if (h.codings) {
        if (!iequals(h.coding, "chunked")) return Ready::BadFraming;
        switch (chunkedBody(c.buf, c.bodyAt, maxBody)) {
        case Chunks::Done:
            break;
        case Chunks::Partial:
            if (c.buf.size() - c.bodyAt > encodedMax(maxBody)) return Ready::BodyTooLarge;
            ready = Ready::Wait;
            break;
        case Chunks::Bad:
            return Ready::BadFraming;
        case Chunks::TooLarge:
            return Ready::BodyTooLarge;
        }
    }
    if (h.expectAt != std::string::npos) {
        // The guard answers the expectation itself; the parser must not send a second "100 Continue".
        if (ready == Ready::Wait) {
            static const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::send(c.fd, cont, sizeof(cont) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        c.buf.erase(h.expectAt, h.expectEnd - h.expectAt);
        c.bodyAt -= h.expectEnd - h.expectAt;
    }
    return ready;
}

// X-Real-IP as a trusted proxy sets it; empty when it is no address.
std::string realIpOf(const GuardedServer::Conn &c) {
    const size_t end = c.buf.find("\r\n\r\n");
    if (end == std::string::npos) return {};
    std::string ip = readHead(c.buf, end).realIp;
    if (ip.empty() || ip.size() > 45 || ip.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos) return {};
    return ip;
}

// The parser's view of one connection: the buffered bytes first, then the socket, each within a deadline.
class ConnStream : public httplib::Stream {
public:
    ConnStream(GuardedServer::Conn &c, Clk::time_point readBy, int writeMs) : c_(c), readBy_(readBy), writeMs_(writeMs) {}

    bool is_readable() const override {
        if (pos_ < c_.buf.size()) return true;
        pollfd p{c_.fd, POLLIN, 0};
        return ::poll(&p, 1, msLeft(readBy_)) > 0;
    }
    bool is_writable() const override {
        pollfd p{c_.fd, POLLOUT, 0};
        return ::poll(&p, 1, writeMs_) > 0;
    }
    ssize_t read(char *ptr, size_t size) override {
        if (pos_ < c_.buf.size()) {
            const size_t n = std::min(size, c_.buf.size() - pos_);
            std::memcpy(ptr, c_.buf.data() + pos_, n);
            pos_ += n;
            return ssize_t(n);
        }
        // Only bodies the guard did not wait for (chunked) are read from here; never past what is asked.
        for (;;) {
            const ssize_t n = ::recv(c_.fd, ptr, size, 0);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            pollfd p{c_.fd, POLLIN, 0};
            if (::poll(&p, 1, msLeft(readBy_)) <= 0) return -1;
        }
    }
    ssize_t write(const char *ptr, size_t size) override {
        const auto by = Clk::now() + std::chrono::milliseconds(writeMs_);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            pollfd p{c_.fd, POLLOUT, 0};
            if (::poll(&p, 1, msLeft(by)) <= 0) return -1;
        }
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        ip = c_.remoteIp;
        port = c_.remotePort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        ip = c_.localIp;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }

    size_t consumed() const { return pos_; }

private:
    GuardedServer::Conn &c_;
    Clk::time_point readBy_;
    int writeMs_;
    size_t pos_ = 0;
};

} // namespace

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
    new_task_queue = [] { return new InlineQueue; };
    set_keep_alive_max_count(size_t(limits_.maxRequests));
    set_keep_alive_timeout(std::max(1, limits_.idleMs / 1000));
    // httplib's default adds SO_REUSEPORT, which lets a second server bind a port in use and take
    // half its connections; a quick restart only needs SO_REUSEADDR.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wakeFd_ < 0) throw std::runtime_error("cannot create the connection watcher");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wakeFd_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &ev);
}

GuardedServer::~GuardedServer() {
    shutdown();
    ::close(epoll_);
    ::close(wakeFd_);
}

namespace {
thread_local Clk::time_point currentReadyAt;
thread_local bool answering = false;
} // namespace

double GuardedServer::requestAge() {
    return answering ? std::chrono::duration<double>(Clk::now() - currentReadyAt).count() : 0.0;
}

void GuardedServer::startThreads() {
    const auto counted = [this](void (GuardedServer::*loop)()) {
        return std::thread([this, loop] {
            (this->*loop)();
            std::lock_guard lk(workMu_);
            --running_;
            exitCv_.notify_all();
        });
    };
    std::lock_guard lk(workMu_);
    running_ = 1 + std::max(1, limits_.workers);
    reception_ = counted(&GuardedServer::receptionLoop);
    for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.push_back(counted(&GuardedServer::workerLoop));
}

void GuardedServer::stopAccepting() {
    {
        std::lock_guard lk(lifeMu_);
        if (!stopping_.exchange(true)) {
            // The listener, also when the accept loop has not started yet (httplib's stop() would miss it).
            const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
            if (sock != INVALID_SOCKET) {
                ::shutdown(sock, SHUT_RDWR);
                ::close(sock);
            }
        }
    }
    wake();
    { std::lock_guard lk(workMu_); } // a worker between its check and its wait still hears this
    workCv_.notify_all();
}

bool GuardedServer::shutdown(Clk::time_point deadline) {
    stopAccepting();
    {
        std::unique_lock lk(workMu_);
        const auto done = [this] { return running_ == 0; };
        if (deadline == Clk::time_point::max()) exitCv_.wait(lk, done);
        else if (!exitCv_.wait_until(lk, deadline, done)) return false;
    }
    std::lock_guard life(lifeMu_);
    if (reception_.joinable()) reception_.join();
    for (auto &w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
    {
        // Handed over by the reception after the last worker had left.
        std::lock_guard lk(workMu_);
        for (auto &c : work_) closeConn(std::move(c));
        work_.clear();
    }
    std::lock_guard lk(inboxMu_);
    for (auto &c : inbox_) closeConn(std::move(c));
    inbox_.clear();
    return true;
}

void GuardedServer::wake() {
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof(one));
}

bool GuardedServer::serve() {
    {
        std::lock_guard lk(lifeMu_);
        if (stopping_) return false;
        // httplib listens with room for five pending connects; a burst of clients would wait for SYN retries.
        ::listen(svr_sock_.load(), limits_.backlog);
        startThreads();
    }
    return listen_after_bind();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    if (stopping_ || open_.load() >= limits_.maxConnections) {
        ::close(sock);
        return false;
    }
    ++open_;
    auto c = std::make_unique<Conn>();
    c->fd = sock;
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    addressOf(sock, true, c->remoteIp, c->remotePort);
    addressOf(sock, false, c->localIp, c->localPort);
    const auto &proxies = limits_.trustedProxies;
    c->viaProxy = std::find(proxies.begin(), proxies.end(), c->remoteIp) != proxies.end();
    if (!c->viaProxy && !countFor(*c, c->remoteIp)) {
        refuse(sock, 429, "Too Many Requests", "请求过于频繁，请稍后再试");
        closeConn(std::move(c));
        return false;
    }
    toReception(std::move(c));
    return true;
}

bool GuardedServer::countFor(Conn &c, const std::string &client) {
    std::lock_guard lk(clientsMu_);
    if (c.countedFor == client) return true;
    auto it = perClient_.try_emplace(client, 0).first;
    if (it->second >= limits_.maxPerClient) return false;
    ++it->second;
    if (!c.countedFor.empty()) {
        auto old = perClient_.find(c.countedFor);
        if (old != perClient_.end() && --old->second <= 0) perClient_.erase(old);
    }
    c.countedFor = client;
    return true;
}

void GuardedServer::uncount(Conn &c) {
    if (c.countedFor.empty()) return;
    std::lock_guard lk(clientsMu_);
    auto it = perClient_.find(c.countedFor);
    if (it != perClient_.end() && --it->second <= 0) perClient_.erase(it);
    c.countedFor.clear();
}

bool GuardedServer::countForRequest(Conn &c) {
    if (!c.viaProxy) return true;
    const std::string client = realIpOf(c);
    if (client.empty()) {
        uncount(c); // the proxy's own requests are exempt
        return true;
    }
    return countFor(c, client);
}

void GuardedServer::toReception(std::unique_ptr<Conn> c) {
    c->since = Clk::now();
    c->started = c->headDone = false;
    {
        std::lock_guard lk(inboxMu_);
        inbox_.push_back(std::move(c));
    }
    wake();
}

void GuardedServer::closeConn(std::unique_ptr<Conn> c) {
    if (!c) return;
    uncount(*c);
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    --open_;
}

void GuardedServer::receptionLoop() {
    std::unordered_map<int, std::unique_ptr<Conn>> waiting;
    const size_t maxBody = payload_max_length_;
    auto drop = [&](int fd) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        closeConn(std::move(it->second));
        waiting.erase(it);
    };
    // Decides what a connection's buffered bytes call for; true when it left the reception.
    auto consider = [&](int fd) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return true;
        Conn &c = *it->second;
        if (!c.buf.empty() && !c.started) {
            c.started = true;
            c.since = Clk::now();
        }
        switch (examine(c, limits_, maxBody)) {
        case Ready::Wait:
            return false;
        case Ready::TooLarge:
            refuse(fd, 431, "Request Header Fields Too Large", "请求头过大");
            drop(fd);
            return true;
        case Ready::BadFraming:
            refuse(fd, 400, "Bad Request", "请求格式错误");
            drop(fd);
            return true;
        case Ready::BodyTooLarge:
            // A client still sending would take a reset for the answer; it is read and dropped a
            // while, as a worker would have, but here.
            refuse(fd, 413, "Payload Too Large", "请求体过大");
            ::shutdown(fd, SHUT_WR);
            c.draining = true;
            c.since = Clk::now();
            c.buf.clear();
            return false;
        case Ready::Go:
            break;
        }
        if (!countForRequest(c)) {
            refuse(fd, 429, "Too Many Requests", "请求过于频繁，请稍后再试");
            drop(fd);
            return true;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        c.readyAt = Clk::now();
        {
            std::lock_guard lk(workMu_);
            work_.push_back(std::move(it->second));
        }
        waiting.erase(it);
        workCv_.notify_one();
        return true;
    };
    std::vector<epoll_event> events(256);
    auto lastSweep = Clk::now();
    while (!stopping_) {
        const int n = epoll_wait(epoll_, events.data(), int(events.size()), 100);
        for (int i = 0; i < n; ++i) {
            const int fd = events[size_t(i)].data.fd;
            if (fd == wakeFd_) {
                uint64_t v;
                (void)!::read(wakeFd_, &v, sizeof(v));
                continue;
            }
            auto it = waiting.find(fd);
            if (it == waiting.end()) continue;
            Conn &c = *it->second;
            bool closed = false;
            char chunk[8192];
            if (c.draining) {
                ssize_t r;
                while ((r = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {}
                if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop(fd);
                continue;
            }
            // Read no more than one head and one accepted body (chunked, at its longest) can hold.
            while (c.buf.size() < limits_.maxHeadBytes + encodedMax(maxBody) + 1) {
                const ssize_t r = ::recv(fd, chunk, sizeof(chunk), 0);
                if (r > 0) {
                    c.buf.append(chunk, size_t(r));
                    continue;
                }
                if (r < 0 && errno == EINTR) continue;
                closed = r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            // A client that sent its request and half-closed still gets its answer.
            if (!consider(fd) && closed) drop(fd);
        }
        {
            std::vector<std::unique_ptr<Conn>> fresh;
            {
                std::lock_guard lk(inboxMu_);
                fresh.swap(inbox_);
            }
            for (auto &c : fresh) {
                const int fd = c->fd;
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.fd = fd;
                if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
                    closeConn(std::move(c));
                    continue;
                }
                waiting.emplace(fd, std::move(c));
                consider(fd); // a pipelined request may already be buffered
            }
        }
        const auto now = Clk::now();
        if (now - lastSweep < std::chrono::milliseconds(50)) continue;
        lastSweep = now;
        std::vector<int> idle, late;
        for (auto &[fd, c] : waiting) {
            const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->since).count();
            if (c->draining) {
                if (age > 2000) idle.push_back(fd);
            } else if (!c->started && age > limits_.idleMs) idle.push_back(fd);
            else if (c->started && age > (c->headDone ? limits_.bodyMs : limits_.headMs)) late.push_back(fd);
            else if (c->headDone) {
                // A body dripped in just fast enough for the time limit still ends early.
                const auto bodyAge = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->headAt).count();
                const size_t got = c->buf.size() - std::min(c->buf.size(), c->bodyAt);
                if (bodyAge > 2000 && got * 1000 < size_t(limits_.minBodyRate) * size_t(bodyAge - 2000))
                    late.push_back(fd);
            }
        }
        for (int fd : idle) drop(fd);
        for (int fd : late) {
            refuse(fd, 408, "Request Timeout", "请求超时");
            drop(fd);
        }
    }
    for (auto &[fd, c] : waiting) closeConn(std::move(c));
}

void GuardedServer::workerLoop() {
    for (;;) {
        std::unique_ptr<Conn> c;
        {
            std::unique_lock lk(workMu_);
            workCv_.wait(lk, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return; // stopping, nothing left to answer
            c = std::move(work_.front());
            work_.pop_front();
        }
        for (;;) {
            const bool last = c->closeAfter || ++c->served >= limits_.maxRequests || stopping_;
            ConnStream s(*c, c->since + std::chrono::milliseconds(limits_.bodyMs), limits_.writeMs);
            bool clientClosed = false, ok = false;
            ++inProgress_;
            currentReadyAt = c->readyAt;
            answering = true;
            try {
                ok = process_request(s, last, clientClosed, nullptr);
            } catch (...) {
                ok = false;
            }
            answering = false;
            --inProgress_;
            c->buf.erase(0, s.consumed());
            c->closeAfter = false;
            if (!ok || clientClosed || last || stopping_) {
                closeConn(std::move(c));
                break;
            }
            c->started = c->headDone = false;
            if (!nextRequestFollows(*c)) {
                if (c) toReception(std::move(c));
                break;
            }
        }
    }
}

bool GuardedServer::nextRequestFollows(Conn &c) {
    // A busy client's next request usually follows its answer at once. While no other connection
    // waits for a worker, wait for it here a moment instead of handing the connection to the
    // reception and back. Only a whole request is taken; anything less goes to the reception.
    {
        std::lock_guard lk(workMu_);
        if (!work_.empty()) return false;
    }
    if (c.buf.empty()) {
        pollfd p{c.fd, POLLIN, 0};
        if (::poll(&p, 1, limits_.lingerMs) <= 0) return false;
        char chunk[8192];
        for (;;) {
            const ssize_t r = ::recv(c.fd, chunk, sizeof(chunk), 0);
            if (r > 0) {
                c.buf.append(chunk, size_t(r));
                if (c.buf.size() > limits_.maxHeadBytes + encodedMax(payload_max_length_)) break;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            break; // drained, or closed: the reception sees the end
        }
    }
    c.since = c.readyAt = Clk::now();
    c.started = !c.buf.empty();
    return examine(c, limits_, payload_max_length_) == Ready::Go && countForRequest(c);
}

} // namespace mirelune
