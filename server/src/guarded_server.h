#pragma once
// cpp-httplib gives each connection a worker for as long as the client keeps it open, and bounds a
// header line but not how many there are or how long a head may take. In front of its parser, one
// thread watches every open connection (epoll) and hands a connection to a worker only once a whole
// request head and its whole body (a declared length or chunks) have arrived within bounds of time,
// rate, size and header count. Idle, slow and oversized clients therefore never hold a worker, and
// no client address holds more than its share of the connections.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mirelune {

struct ConnectionLimits {
    int workers = 16;           // requests handled at once
    int maxConnections = 900;   // open at once; httplib's select() needs descriptors below 1024
    int maxPerClient = 64;      // open at once per client address
    // Peers exempt from maxPerClient: each request counts for the address in its X-Real-IP instead.
    std::vector<std::string> trustedProxies;
    int idleMs = 5000;          // wait for the next request on a kept-alive connection
    int headMs = 5000;          // from a request's first byte to the end of its head
    int bodyMs = 10000;         // from a request's first byte to the end of its body
    int minBodyRate = 1024;     // bytes a second a body must average after its first two seconds
    int writeMs = 10000;        // to write an answer
    int maxRequests = 100;      // per connection
    int lingerMs = 2;           // a free worker waits this long for a connection's next request
    size_t maxHeadBytes = 16 * 1024;
    int maxHeaderLines = 64;
    int backlog = 1024;
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits);
    ~GuardedServer() override;

    using Clock = std::chrono::steady_clock;

    // Serves until shutdown(); call after binding.
    bool serve();
    // Closes the listener; connections are closed as they come back idle.
    void stopAccepting();
    // Stops accepting, closes waiting connections and lets requests in progress and those
    // already read finish. False when some were still running at `deadline`: their threads are
    // left running, and the process is expected to end without destroying this server.
    bool shutdown(Clock::time_point deadline = Clock::time_point::max());
    // Connections accepted and not yet closed.
    int openConnections() const { return open_.load(); }
    // Requests a worker is answering now.
    int requestsInProgress() const { return inProgress_.load(); }
    // On a worker, inside a handler or the logger: seconds since the current request had wholly
    // arrived (time waiting for a worker included).
    static double requestAge();

    struct Conn;

private:
    bool process_and_close_socket(socket_t sock) override;

    void receptionLoop();
    void workerLoop();
    bool nextRequestFollows(Conn &c);
    void startThreads();
    void closeConn(std::unique_ptr<Conn> c);
    void toReception(std::unique_ptr<Conn> c);
    void wake();
    // Counts the connection for `client`; false when that address holds its share already.
    bool countFor(Conn &c, const std::string &client);
    void uncount(Conn &c);
    // A proxied request counts for the client its proxy names.
    bool countForRequest(Conn &c);

    ConnectionLimits limits_;
    std::atomic<int> open_{0};
    std::atomic<int> inProgress_{0};
    std::atomic<bool> stopping_{false};
    int running_ = 0; // threads of startThreads() still running; under workMu_
    std::condition_variable exitCv_;
    std::mutex clientsMu_;
    std::unordered_map<std::string, int> perClient_;
    std::mutex lifeMu_; // serve() and shutdown() may race at start-up

    int epoll_ = -1, wakeFd_ = -1;
    std::mutex inboxMu_;
    std::vector<std::unique_ptr<Conn>> inbox_;

    std::mutex workMu_;
    std::condition_variable workCv_;
    std::deque<std::unique_ptr<Conn>> work_;

    std::thread reception_;
    std::vector<std::thread> workers_;
};

} // namespace mirelune
