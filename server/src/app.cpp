// The server's life: settings, listeners, the route areas and the reminder loop.
#include "app.h"
#include "event_store.h"
#include "guarded_server.h"
#include "routes.h"
#include "security.h"
#include "dispatch_store.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

namespace mirelune {

using namespace http;

namespace {

// A configured key is used as given and must have at least 32 characters, or start-up stops with
// an error. Without one, the first line of dataDir/jwt.key is used if it has 32 or more
// characters. Otherwise a new random key replaces whatever the file held.
std::string loadOrCreateKey(const Config &cfg) {
    if (!cfg.jwtKey.empty()) {
        if (cfg.jwtKey.size() < 32) throw std::runtime_error("the JWT signing key must have at least 32 characters");
        return cfg.jwtKey;
    }
    const std::string path = cfg.dataDir + "/jwt.key";
    std::ifstream in(path);
    std::string key;
    if (in && std::getline(in, key) && key.size() >= 32) return key;
    key = security::randomHex(32);
    // Mode 0600 applies when the file is created and keeps the key readable only by the server's
    // user. O_TRUNC drops any shorter key left in the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::string line = key + "\n";
    // A short write counts as a failure, so a half-written key is never returned.
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
    return key;
}

// Takes an exclusive, non-blocking flock on a file beside the database and returns its descriptor.
// The descriptor stays open, and the lock held, until FileLock closes it. O_CLOEXEC keeps child
// processes from inheriting it.
int lockFile(const std::string &path, const std::string &database) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another process holds the lock. Any other error is reported with its
        // own message.
        if (err == EWOULDBLOCK)
            throw std::runtime_error("another server already uses the database " + database +
                                     " (it holds " + path + "); stop it first, or give this one its own --data directory");
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(err));
    }
    return fd;
}

} // namespace

namespace {

// Percent-encodes every byte outside printable ASCII, and also space and '%', using uppercase hex.
// Example: "GET\n" becomes "GET%0A" and "a b" becomes "a%20b". Encoding space keeps the
// space-separated log fields apart, and encoding '%' keeps the output unambiguous.
std::string logSafe(const std::string &s) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

ConnectionLimits limitsFrom(const Config &cfg) {
    ConnectionLimits l;
    // Without a configured count, the server uses four workers per hardware thread, with a minimum
    // of 16. Eight threads give 32, and a count the library cannot report (0) gives 16.
    l.workers = cfg.threads > 0 ? cfg.threads : std::max(16, 4 * int(std::thread::hardware_concurrency()));
    l.maxConnections = cfg.maxConnections;
    l.maxPerClient = cfg.maxConnectionsPerClient;
    l.trustedProxies = cfg.trustedProxies;
    l.idleMs = cfg.keepAliveIdleMs;
    l.headMs = cfg.headTimeoutMs;
    l.bodyMs = cfg.bodyTimeoutMs;
    l.maxRequests = cfg.maxRequestsPerConnection;
    return l;
}

// The current UTC time in ISO 8601 form with milliseconds, for JSON log lines. The milliseconds
// come from the same time point as the seconds.
std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return buf;
}

// Applies the settings the backend and content listeners share: a body size cap, headers on every
// reply, bodies for errors and exceptions, and per request one access-log line and one metrics
// sample.
void commonServerSetup(httplib::Server &s, const Config &cfg, const char *name, Metrics &metrics) {
    s.set_payload_max_length(cfg.maxBodyBytes);
    s.set_tcp_nodelay(true); // small JSON answers must not wait for delayed ACKs
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
    // Handlers set their own bodies; this only fills in for httplib's own refusals.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // A handler that already wrote a body keeps it. Only empty refusals get a message, chosen
        // by status.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string msg = "请求失败";
        switch (res.status) {
        case 400: msg = "请求格式错误"; break;
        case 404: msg = "接口不存在"; break;
        case 405: msg = "不支持的请求方法"; break;
        case 413: msg = "请求体过大"; break;
        case 414: msg = "请求地址过长"; break;
        default: break;
        }
        replyMessage(res, res.status, msg);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // A thrown exception becomes a plain 500 message. The exception itself is not logged here.
    s.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        replyMessage(res, 500, "服务器内部错误");
    });
    // name points at a string literal and metrics belongs to App, so both outlive the server that
    // calls this logger.
    s.set_logger([name, json = cfg.accessLogJson, &metrics](const httplib::Request &req, const httplib::Response &res) {
        const double seconds = GuardedServer::requestAge();
        const std::string route = routeLabel(req.path, req.matches);
        metrics.request(name, route, methodLabel(req.method), res.status, seconds);
        // Paths only: query strings and bodies may carry personal data.
        // The path arrives decoded and the method is whatever the client sent: control bytes (a %0A
        // could forge a line, an escape could drive the terminal) are written encoded.
        std::ostringstream os;
        if (json) {
            // Encoded as above, so every value is plain ASCII for the JSON writer.
            const Json line{{"time", utcNow()},           {"listener", name}, {"method", logSafe(req.method)},
                            {"path", logSafe(req.path)}, {"route", route},   {"status", res.status},
                            {"ms", std::round(seconds * 1e5) / 100}};
            os << line.dump() << "\n";
        } else {
            os << name << " " << logSafe(req.method) << " " << logSafe(req.path) << " " << res.status << "\n";
        }
        // The line is built in full first, so it reaches cerr in a single insertion.
        std::cerr << os.str();
    });
}

} // namespace

// The steps run in a needed order. The data directory and file lock come before the database
// opens, the database comes before the admin grants, and the servers exist before routes are
// installed on them.
App::App(Config cfg, std::shared_ptr<Clock> clock, Gateways gateways)
    : cfg_(std::move(cfg)), clock_(std::move(clock)), gw_(std::move(gateways)), smsSends_(cfg_.sendConcurrency),
      voiceSends_(cfg_.sendConcurrency), emailSends_(cfg_.sendConcurrency), wechatSends_(cfg_.sendConcurrency) {
    security::init();
    {
        unsigned char id[8];
        randombytes_buf(id, sizeof id);
        static const char *hex = "0123456789abcdef";
        // Eight random bytes become 16 lowercase hex characters. stop uses this id to release only
        // the reminder claims this process holds.
        for (unsigned char b : id) instanceId_ += {hex[b >> 4], hex[b & 15]};
    }
    if (cfg_.dbPath.empty()) cfg_.dbPath = cfg_.dataDir + "/mirelune.db";
    // The result of mkdir is not checked, so an existing directory is not an error. A real failure
    // shows up when the lock file or the database opens.
    if (!cfg_.dataDir.empty()) ::mkdir(cfg_.dataDir.c_str(), 0700);
    // The token cache and the version counter of cached pages assume one server per SQLite file.
    if (!Connection::isPostgres(cfg_.dbPath)) dataLock_.fd = lockFile(cfg_.dbPath + ".lock", cfg_.dbPath);
    db_ = std::make_unique<Database>(cfg_.dbPath);
    mac_ = std::make_unique<security::Mac>(loadOrCreateKey(cfg_));
    {
        auto c = db_->acquire();
        // Runs on every start. It marks only accounts that already exist with these phones, so a
        // listed number registered later is granted at the next start.
        for (const auto &p : cfg_.adminPhones) AccountStore(*c).grantAdmin(p);
    }
    backend_ = std::make_unique<GuardedServer>(limitsFrom(cfg_));
    content_ = std::make_unique<GuardedServer>(limitsFrom(cfg_));
    commonServerSetup(*backend_, cfg_, "backend", metrics_);
    commonServerSetup(*content_, cfg_, "content", metrics_);
    installBackendRoutes();
    installContentRoutes();
}

// stop returns at once when a stop has already run. The unbounded shutdowns and joins that follow
// then wait for any thread a deadline-bound stop left running, before the members those threads
// use are destroyed.
App::~App() {
    stop();
    // After a stop that gave up at its deadline (in-process only): wait for what still runs.
    backend_->shutdown();
    content_->shutdown();
    if (metricsServer_) metricsServer_->shutdown();
    for (std::thread *t : {&backendThread_, &contentThread_, &metricsThread_, &dispatchThread_, &releaseThread_})
        if (t->joinable()) t->join();
}

App::FileLock::~FileLock() {
    if (fd >= 0) ::close(fd);
}

void App::installBackendRoutes() {
    // The route context is built before any route area is installed, because each area is handed
    // it by reference.
    routes_ = std::make_unique<RouteContext>(*this);
    // For load balancers and supervisors: no authentication, nothing but whether the database answers.
    backend_->Get("/healthz", [this](const httplib::Request &, httplib::Response &res) {
        try {
            db_->ping();
            res.set_content("ok\n", "text/plain; charset=utf-8");
        } catch (const std::exception &e) {
            std::cerr << "health check: database unavailable: " << e.what() << std::endl;
            res.status = 503;
            res.set_content("unavailable\n", "text/plain; charset=utf-8");
        }
    });
    installAuthRoutes(*backend_, *routes_);
    installEventRoutes(*backend_, *routes_);
    installRecordRoutes(*backend_, *routes_);
}

// Port 0 asks for any free port and returns the one chosen. Otherwise the port itself is returned,
// or -1 when binding fails.
int App::bindBackend(const std::string &host, int port) {
    return port == 0 ? backend_->bind_to_any_port(host) : (backend_->bind_to_port(host, port) ? port : -1);
}

int App::bindContent(const std::string &host, int port) {
    return port == 0 ? content_->bind_to_any_port(host) : (content_->bind_to_port(host, port) ? port : -1);
}

// Must be called before start, which only launches a metrics thread when this server exists.
int App::bindMetrics(const std::string &host, int port) {
    ConnectionLimits limits = limitsFrom(cfg_);
    limits.workers = 2; // a scraper or two
    metricsServer_ = std::make_unique<GuardedServer>(limits);
    metricsServer_->Get("/metrics", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(metricsText(), "text/plain; version=0.0.4; charset=utf-8");
    });
    return port == 0 ? metricsServer_->bind_to_any_port(host)
                     : (metricsServer_->bind_to_port(host, port) ? port : -1);
}

void App::start() {
    backendThread_ = std::thread([this] { backend_->serve(); });
    contentThread_ = std::thread([this] { content_->serve(); });
    if (metricsServer_) metricsThread_ = std::thread([this] { metricsServer_->serve(); });
    if (cfg_.dispatchLoop) {
        {
            // dispatchRunning_ is set before the thread exists, so a stop that arrives before the
            // thread runs still waits for it.
            std::lock_guard lk(stopMu_);
            dispatchRunning_ = true;
        }
        dispatchThread_ = std::thread([this] {
            dispatchLoop();
            std::lock_guard lk(stopMu_);
            // Cleared and signalled under the mutex once the loop ends, which wakes stop's wait.
            dispatchRunning_ = false;
            stopCv_.notify_all();
        });
    }
}

// Only the first call does the work; later calls return true at once. Setting stopping_ and
// notifying ends dispatchLoop's wait early.
bool App::stop(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lk(stopMu_);
        if (stopping_) return true;
        stopping_ = true;
    }
    stopCv_.notify_all();
    // Nothing new anywhere first, then the wait for what is under way.
    backend_->stopAccepting();
    content_->stopAccepting();
    if (metricsServer_) metricsServer_->stopAccepting();
    // Every listener is shut down even if an earlier one misses the deadline. finished records
    // whether all of them completed.
    bool finished = backend_->shutdown(deadline);
    finished = content_->shutdown(deadline) && finished;
    if (metricsServer_) finished = metricsServer_->shutdown(deadline) && finished;
    bool dispatchEnded = true;
    {
        std::unique_lock lk(stopMu_);
        const auto ended = [this] { return !dispatchRunning_; };
        // The maximum time point means no deadline, so the wait lasts until the loop has ended.
        if (deadline == std::chrono::steady_clock::time_point::max()) stopCv_.wait(lk, ended);
        else dispatchEnded = stopCv_.wait_until(lk, deadline, ended);
    }
    // Another instance (or this one restarted) may take these reminders at once instead of after
    // the lease. On its own thread: on SQLite it queues behind a write that may still be running.
    auto released = std::make_shared<std::promise<void>>();
    auto releaseDone = released->get_future();
    // The promise is shared with the thread, so it stays alive even if this call returns before
    // the thread ends. Release errors are only logged, and those claims lapse with their lease.
    releaseThread_ = std::thread([this, released] {
        try {
            auto c = db_->acquire();
            if (const int n = DispatchStore(*c).release(instanceId_, clock_->now()))
                std::cerr << "reminder dispatch: released " << n << " claims" << std::endl;
        } catch (const std::exception &e) {
            std::cerr << "reminder dispatch: claims not released (they lapse with their lease): " << e.what() << std::endl;
        }
        released->set_value();
    });
    // Even after the deadline has passed, the release gets at least two more seconds. If it is
    // still not done, stop returns false and leaves the thread for the destructor to join.
    if (deadline == std::chrono::steady_clock::time_point::max()) releaseDone.wait();
    else if (releaseDone.wait_until(std::max(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(2))) !=
             std::future_status::ready)
        return false;
    if (releaseThread_.joinable()) releaseThread_.join();
    // The server and dispatch threads are joined only when every part has finished. Otherwise they
    // are left for the destructor.
    if (!finished || !dispatchEnded) return false;
    if (backendThread_.joinable()) backendThread_.join();
    if (contentThread_.joinable()) contentThread_.join();
    if (metricsThread_.joinable()) metricsThread_.join();
    if (dispatchThread_.joinable()) dispatchThread_.join();
    return true;
}

// Builds Prometheus text: first the counters kept in metrics_, then gauges read live from the
// listeners, the pool and the caches at scrape time.
std::string App::metricsText() {
    Exposition out;
    metrics_.write(out);
    out.family("mirelune_http_requests_in_progress", "gauge", "Requests a worker is answering now.");
    out.sample("mirelune_http_requests_in_progress", {{"listener", "backend"}}, backend_->requestsInProgress());
    out.sample("mirelune_http_requests_in_progress", {{"listener", "content"}}, content_->requestsInProgress());
    out.family("mirelune_http_connections_open", "gauge", "Connections accepted and not yet closed.");
    out.sample("mirelune_http_connections_open", {{"listener", "backend"}}, backend_->openConnections());
    out.sample("mirelune_http_connections_open", {{"listener", "content"}}, content_->openConnections());
    out.family("mirelune_db_connections_in_use", "gauge", "Database connections lent out of the pool.");
    out.sample("mirelune_db_connections_in_use", {}, db_->connectionsInUse());
    out.family("mirelune_db_connections_idle", "gauge", "Database connections waiting in the pool.");
    out.sample("mirelune_db_connections_idle", {}, db_->connectionsIdle());
    const std::pair<const char *, const CacheCounter *> caches[] = {
        {"sessions", &sessions_.stats},        {"event_lists", &listCache_.stats.lists},
        {"events", &listCache_.stats.events},  {"calendar_months", &listCache_.stats.months},
        {"calendar_days", &listCache_.stats.answers},  {"event_titles", &listCache_.stats.titles}};
    out.family("mirelune_cache_hits_total", "counter", "Lookups a cache answered.");
    for (const auto &[name, c] : caches) out.sample("mirelune_cache_hits_total", {{"cache", name}}, double(c->hits.load()));
    out.family("mirelune_cache_misses_total", "counter", "Lookups a cache could not answer.");
    for (const auto &[name, c] : caches)
        out.sample("mirelune_cache_misses_total", {{"cache", name}}, double(c->misses.load()));
    // Read from the database, which every instance shares; left out while it does not answer.
    try {
        const int64_t now = clock_->now();
        auto c = db_->acquire();
        // due counts the waiting reminders, and oldest is the due time of the one that has waited
        // longest. With nothing due, the age is reported as 0.
        const auto [due, oldest] = DispatchStore(*c).backlog(now);
        out.family("mirelune_reminders_due", "gauge", "Reminders due and not yet sent, by every instance.");
        out.sample("mirelune_reminders_due", {}, double(due));
        out.family("mirelune_reminders_oldest_due_age_seconds", "gauge", "How long the oldest due reminder has waited.");
        out.sample("mirelune_reminders_oldest_due_age_seconds", {}, due ? double(now - oldest) : 0.0);
    } catch (const std::exception &e) {
        std::cerr << "metrics: reminder backlog unavailable: " << e.what() << std::endl;
    }
    return out.take();
}

// The mutex is released while dispatchDue runs, so stop can set stopping_ in the meantime. A
// failed pass is logged, and the next one comes after the interval.
void App::dispatchLoop() {
    std::unique_lock lk(stopMu_);
    while (!stopping_) {
        lk.unlock();
        try {
            dispatchDue();
        } catch (const std::exception &e) {
            std::cerr << "reminder dispatch failed: " << e.what() << std::endl;
        }
        lk.lock();
        // Sleeps for dispatchIntervalSec seconds unless stop sets stopping_ and notifies first.
        stopCv_.wait_for(lk, std::chrono::seconds(cfg_.dispatchIntervalSec), [this] { return stopping_; });
    }
}

// On Postgres the version is read from the database, which all instances share. On SQLite the
// in-memory counter in listCache_ is used, and the file lock keeps each file to one server.
uint64_t App::dataVersion(Connection &c, int64_t user) {
    return c.postgres() ? uint64_t(EventStore(c).dataVersion(user)) : listCache_.version(user);
}

} // namespace mirelune
