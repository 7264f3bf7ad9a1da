// The server's life: settings, listeners, the route areas and the reminder loop.
#include "guarded_server.h"
#include "routes.h"
#include "security.h"
#include "server.h"
#include "store.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace mirelune {

using namespace http;

namespace {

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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::string line = key + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
    return key;
}

int lockFile(const std::string &path, const std::string &database) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw std::runtime_error("another server already uses the database " + database +
                                     " (it holds " + path + "); stop it first, or give this one its own --data directory");
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(err));
    }
    return fd;
}

} // namespace

namespace {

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

void commonServerSetup(httplib::Server &s, const Config &cfg, const char *name) {
    s.set_payload_max_length(cfg.maxBodyBytes);
    s.set_tcp_nodelay(true); // small JSON answers must not wait for delayed ACKs
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
    // Handlers set their own bodies; this only fills in for httplib's own refusals.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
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
    s.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        replyMessage(res, 500, "服务器内部错误");
    });
    s.set_logger([name](const httplib::Request &req, const httplib::Response &res) {
        // Paths only: query strings and bodies may carry personal data.
        // The path arrives decoded and the method is whatever the client sent: control bytes (a %0A
        // could forge a line, an escape could drive the terminal) are written encoded.
        std::ostringstream os;
        os << name << " " << logSafe(req.method) << " " << logSafe(req.path) << " " << res.status << "\n";
        std::cerr << os.str();
    });
}

} // namespace

App::App(Config cfg, std::shared_ptr<Clock> clock, Gateways gateways)
    : cfg_(std::move(cfg)), clock_(std::move(clock)), gw_(std::move(gateways)), smsSends_(cfg_.sendConcurrency),
      voiceSends_(cfg_.sendConcurrency), emailSends_(cfg_.sendConcurrency), wechatSends_(cfg_.sendConcurrency) {
    security::init();
    {
        unsigned char id[8];
        randombytes_buf(id, sizeof id);
        static const char *hex = "0123456789abcdef";
        for (unsigned char b : id) instanceId_ += {hex[b >> 4], hex[b & 15]};
    }
    if (cfg_.dbPath.empty()) cfg_.dbPath = cfg_.dataDir + "/mirelune.db";
    if (!cfg_.dataDir.empty()) ::mkdir(cfg_.dataDir.c_str(), 0700);
    // The token cache and the version counter of cached pages assume one server per SQLite file.
    if (!Connection::isPostgres(cfg_.dbPath)) dataLock_.fd = lockFile(cfg_.dbPath + ".lock", cfg_.dbPath);
    db_ = std::make_unique<Database>(cfg_.dbPath);
    mac_ = std::make_unique<security::Mac>(loadOrCreateKey(cfg_));
    {
        auto c = db_->acquire();
        for (const auto &p : cfg_.adminPhones) AccountStore(*c).grantAdmin(p);
    }
    backend_ = std::make_unique<GuardedServer>(limitsFrom(cfg_));
    content_ = std::make_unique<GuardedServer>(limitsFrom(cfg_));
    commonServerSetup(*backend_, cfg_, "backend");
    commonServerSetup(*content_, cfg_, "content");
    installBackendRoutes();
    installContentRoutes();
}

App::~App() { stop(); }

App::FileLock::~FileLock() {
    if (fd >= 0) ::close(fd);
}

void App::installBackendRoutes() {
    routes_ = std::make_unique<RouteContext>(*this);
    installAuthRoutes(*backend_, *routes_);
    installEventRoutes(*backend_, *routes_);
    installRecordRoutes(*backend_, *routes_);
}

int App::bindBackend(const std::string &host, int port) {
    return port == 0 ? backend_->bind_to_any_port(host) : (backend_->bind_to_port(host, port) ? port : -1);
}

int App::bindContent(const std::string &host, int port) {
    return port == 0 ? content_->bind_to_any_port(host) : (content_->bind_to_port(host, port) ? port : -1);
}

void App::start() {
    backendThread_ = std::thread([this] { backend_->serve(); });
    contentThread_ = std::thread([this] { content_->serve(); });
    if (cfg_.dispatchLoop) dispatchThread_ = std::thread([this] { dispatchLoop(); });
}

void App::stop() {
    {
        std::lock_guard lk(stopMu_);
        if (stopping_) return;
        stopping_ = true;
    }
    stopCv_.notify_all();
    backend_->shutdown();
    content_->shutdown();
    if (backendThread_.joinable()) backendThread_.join();
    if (contentThread_.joinable()) contentThread_.join();
    if (dispatchThread_.joinable()) dispatchThread_.join();
}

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
        stopCv_.wait_for(lk, std::chrono::seconds(cfg_.dispatchIntervalSec), [this] { return stopping_; });
    }
}

uint64_t App::dataVersion(Connection &c, int64_t user) {
    return c.postgres() ? uint64_t(EventStore(c).dataVersion(user)) : listCache_.version(user);
}

} // namespace mirelune
