#pragma once
// The reference server: backend API and content site, each on its own listener.
#include "core.h"
#include "db.h"
#include "gateways.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace httplib {
class Server;
}

namespace mirelune {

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
    // Serve on background threads (and run the reminder loop when configured).
    void start();
    void stop();

    // One pass of the reminder dispatcher at the clock's current time.
    DispatchStats dispatchDue();

    Database &db() { return *db_; }
    const Config &config() const { return cfg_; }
    Clock &clock() { return *clock_; }
    const std::string &jwtKey() const { return jwtKey_; }

private:
    void installBackendRoutes();
    void installContentRoutes();
    void dispatchLoop();

    Config cfg_;
    std::shared_ptr<Clock> clock_;
    Gateways gw_;
    std::unique_ptr<Database> db_;
    std::string jwtKey_;
    std::unique_ptr<httplib::Server> backend_, content_;
    std::thread backendThread_, contentThread_, dispatchThread_;
    std::mutex stopMu_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::mutex dispatchMu_;
    std::shared_ptr<void> routes_;

    // Failed sign-ins per account name, for the temporary lock.
    struct LoginFailures {
        int count = 0;
        int64_t since = 0;
    };
    std::mutex loginMu_;
    std::unordered_map<std::string, LoginFailures> loginFailures_;

    friend struct BackendRoutes;
};

// Seeds the demo account with events, delivery and usage records. Returns false when it exists.
bool seedDemo(App &app, const std::string &phone, const std::string &password);

} // namespace mirelune
