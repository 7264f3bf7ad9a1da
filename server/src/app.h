#pragma once
// The reference server: backend API and content site, each on its own listener.
#include "core.h"
#include "db.h"
#include "dispatch.h"
#include "gateways.h"
#include "guarded_server.h"
#include "list_cache.h"
#include "metrics.h"
#include "security.h"
#include "session_cache.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mirelune {

class RouteContext;

struct DispatchStats {
    int configsFired = 0;
    int deliveries = 0;
};

class App {
public:
    App(Config cfg, std::shared_ptr<Clock> clock, Gateways gateways);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Bind both listeners; port 0 picks a free one. Returns the ports actually bound.
    int bindBackend(const std::string &host, int port);
    int bindContent(const std::string &host, int port);
    // The scrape listener (GET /metrics); optional, bound before start().
    int bindMetrics(const std::string &host, int port);
    // Serve on background threads (and run the reminder loop when configured).
    void start();
    // Stops accepting on every listener, lets requests in progress finish and the reminder loop
    // end its batch, then gives up this instance's claims on reminders still due. False when
    // something still ran at `deadline`: the process should then exit without destroying the App.
    bool stop(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // The scrape in the Prometheus text format.
    std::string metricsText();
    Metrics &metrics() { return metrics_; }
    const std::string &instanceId() const { return instanceId_; }

    // One pass of the reminder dispatcher at the clock's current time.
    DispatchStats dispatchDue();

    // The version of a user's events that cached pages are kept by: in the database when several
    // instances share it, else this process's own counter.
    uint64_t dataVersion(Connection &c, int64_t user);
    Database &db() { return *db_; }
    const Config &config() const { return cfg_; }
    Clock &clock() { return *clock_; }
    const security::Mac &mac() const { return *mac_; }
    SessionCache &sessions() { return sessions_; }
    ListCache &listCache() { return listCache_; }
    Gateways &gateways() { return gw_; }

private:
    void installBackendRoutes();
    void installContentRoutes();
    void dispatchLoop();

    Config cfg_;
    std::shared_ptr<Clock> clock_;
    Gateways gw_;
    // An open lock file, held while this process owns the SQLite database (released with the
    // process, however it ends).
    struct FileLock {
        int fd = -1;
        FileLock() = default;
        FileLock(const FileLock &) = delete;
        FileLock &operator=(const FileLock &) = delete;
        ~FileLock();
    } dataLock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<security::Mac> mac_; // keyed with the token signing key
    Metrics metrics_;
    std::unique_ptr<GuardedServer> backend_, content_, metricsServer_;
    std::thread backendThread_, contentThread_, metricsThread_, dispatchThread_, releaseThread_;
    std::mutex stopMu_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    bool dispatchRunning_ = false;
    std::mutex dispatchMu_;
    std::string instanceId_;    // names this process's reminder claims
    int64_t dispatchPass_ = 0;
    SendPool smsSends_, voiceSends_, emailSends_, wechatSends_;
    std::unique_ptr<RouteContext> routes_;
    ListCache listCache_;
    SessionCache sessions_;
};

// Seeds the demo account with events, delivery and usage records. Returns false when it exists.
bool seedDemo(App &app, const std::string &phone, const std::string &password);
// Gives an existing demo account its configured password again (ending its sessions) when it was
// changed; false when it already had it or does not exist.
bool restoreDemoPassword(App &app, const std::string &phone, const std::string &password);

} // namespace mirelune
