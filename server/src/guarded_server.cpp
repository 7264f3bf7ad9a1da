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
    Clk::time_point since;   // idle since, or the request's first byte
    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;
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

// What a buffered request still needs before a worker may take it.
enum class Ready { Wait, Go, TooLarge };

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
    c.headDone = true;
    // The body: wait for a declared length the parser will accept; anything else is the parser's to judge.
    for (size_t at = c.buf.find("\r\n") + 2; at < end; at = c.buf.find("\r\n", at) + 2) {
        // Chunked bodies, and clients that wait for "100 Continue", are read by the worker within its deadline.
        if (iequalsPrefix(c.buf, at, "transfer-encoding:") || iequalsPrefix(c.buf, at, "expect:")) return Ready::Go;
        if (!iequalsPrefix(c.buf, at, "content-length:")) continue;
        size_t p = at + 15;
        while (p < end && (c.buf[p] == ' ' || c.buf[p] == '\t')) ++p;
        size_t len = 0, digits = 0;
        while (p < end && c.buf[p] >= '0' && c.buf[p] <= '9' && digits < 12) len = len * 10 + size_t(c.buf[p++] - '0'), ++digits;
        if (!digits || len > maxBody) {
            c.closeAfter = true; // the rest of the body is never read
            return Ready::Go;
        }
        return c.buf.size() >= end + 4 + len ? Ready::Go : Ready::Wait;
    }
    return Ready::Go;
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

void GuardedServer::startThreads() {
    reception_ = std::thread([this] { receptionLoop(); });
    for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { workerLoop(); });
}

void GuardedServer::shutdown() {
    {
        std::lock_guard lk(lifeMu_);
        if (stopping_.exchange(true)) return;
        // The listener, also when the accept loop has not started yet (httplib's stop() would miss it).
        const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
    wake();
    workCv_.notify_all();
    if (reception_.joinable()) reception_.join();
    for (auto &w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
    std::lock_guard lk(inboxMu_);
    for (auto &c : inbox_) closeConn(std::move(c));
    inbox_.clear();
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
    toReception(std::move(c));
    return true;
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
        case Ready::Go:
            break;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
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
            // Read no more than one head and one accepted body can hold.
            while (c.buf.size() < limits_.maxHeadBytes + maxBody + 1) {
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
            if (!c->started && age > limits_.idleMs) idle.push_back(fd);
            else if (c->started && age > (c->headDone ? limits_.bodyMs : limits_.headMs)) late.push_back(fd);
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
            try {
                ok = process_request(s, last, clientClosed, nullptr);
            } catch (...) {
                ok = false;
            }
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
                if (c.buf.size() > limits_.maxHeadBytes + payload_max_length_) break;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            break; // drained, or closed: the reception sees the end
        }
    }
    c.since = Clk::now();
    c.started = !c.buf.empty();
    return examine(c, limits_, payload_max_length_) == Ready::Go;
}

} // namespace mirelune
