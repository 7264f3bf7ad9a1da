#pragma once
// Settings, the injectable clock, the error type shared by the request handlers, and the counter
// the caches keep for the scrape.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirelune {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t now() const = 0; // Unix seconds
};

class SystemClock : public Clock {
public:
    int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// Tests move time by hand instead of waiting.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t t) : t_(t) {}
    int64_t now() const override { return t_.load(); }
    void set(int64_t t) { t_.store(t); }
    void advance(int64_t s) { t_.fetch_add(s); }

private:
    std::atomic<int64_t> t_;
};

struct Config {
    std::string dataDir;
    std::string dbPath;          // default: <dataDir>/mirelune.db
    std::string jwtKey;          // default: read or created in <dataDir>/jwt.key
    int64_t tokenLifetime = 3600;
    std::string timeZone = "Asia/Shanghai";
    std::vector<std::string> adminPhones;
    // Peers whose X-Real-IP names the client (the proxy in front); others are the client themselves.
    std::vector<std::string> trustedProxies;
    size_t maxBodyBytes = 64 * 1024;
    int threads = 0; // requests handled at once per listener; 0: four per core, at least 16
    int keepAliveIdleMs = 5000;
    int headTimeoutMs = 5000;        // a request's first byte to the end of its head
    int bodyTimeoutMs = 10000;       // a request's first byte to the end of its body
    int maxRequestsPerConnection = 100;
    int maxConnections = 900;
    int maxConnectionsPerClient = 64; // a trusted proxy's are counted by the X-Real-IP it sets
    int dispatchIntervalSec = 30;
    bool dispatchLoop = true;
    int claimLeaseSec = 120;         // how long an instance holds the due reminders it took
    int sendConcurrency = 64;        // reminder sends in flight at once per channel
    int devSendDelayMs = 0;          // development gateways: how long each reminder send takes
    bool accessLogJson = false;      // access log lines as JSON objects instead of text
    int smsCodeTtl = 300;
    int smsResendGap = 60;
    int smsMaxAttempts = 5;
    int smsPerNumberHour = 5;
    int smsPerNumberDay = 10;
    int smsPerClientMinute = 10;
    int smsPerClientDay = 50;
    int smsPerNetworkMinute = 30;    // a /24 or /64
    int smsPerNetworkDay = 300;
    int smsPerMinute = 600;          // all codes sent: size it for the deployment and its SMS account
    int codeFailuresPerDay = 10;
    int loginMaxFailures = 5;
    int loginLockSeconds = 900;
};

struct CacheCounter {
    std::atomic<uint64_t> hits{0}, misses{0};
    void count(bool hit) { (hit ? hits : misses).fetch_add(1, std::memory_order_relaxed); }
};

// Thrown by handlers; becomes a JSON error with a Chinese "message".
struct HttpError : std::runtime_error {
    HttpError(int s, const std::string &m) : std::runtime_error(m), status(s) {}
    int status;
};

} // namespace mirelune
