#pragma once
// What an operator scrapes, in the Prometheus text format (written by hand: the format is small and
// Debian has no maintained client library). Counted here: requests by route and status with their
// latencies, reminder sends by channel and result; the App adds its gauges and the caches' counts.
// A request only looks its series up under a shared lock (taken exclusively once per new route)
// and adds to atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace mirelune {

// Writes samples in the text format, each family's HELP and TYPE once.
class Exposition {
public:
    void family(const char *name, const char *type, const char *help);
    // `labels`: name/value pairs, values escaped here.
    void sample(const std::string &name, std::initializer_list<std::pair<const char *, std::string>> labels, double value);
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

class Metrics {
public:
    static constexpr std::array<double, 11> kBuckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
    static constexpr std::array<const char *, 4> kChannels{"SMS", "VOICE", "EMAIL", "WECHAT"};
    static constexpr std::array<const char *, 3> kResults{"SENT", "SUBMITTED", "FAILED"};

    // One answered request; `route` is the pattern that served it, never the path asked for.
    void request(const std::string &listener, const std::string &route, const std::string &method, int status,
                 double seconds);
    void send(const std::string &channel, const std::string &result);
    void write(Exposition &out) const;

private:
    struct Series {
        std::array<std::atomic<uint64_t>, 600> statuses{};
        std::array<std::atomic<uint64_t>, kBuckets.size()> buckets{};
        std::atomic<uint64_t> count{0}, micros{0};
    };
    using Key = std::tuple<std::string, std::string, std::string>; // listener, route, method

    mutable std::shared_mutex mu_;
    std::map<Key, std::unique_ptr<Series>> series_;
    std::array<std::array<std::atomic<uint64_t>, kResults.size()>, kChannels.size()> sends_{};
};

// The pattern of the route that matched (its captured ids as "{id}"), or "unmatched".
std::string routeLabel(const std::string &path, const std::smatch &matches);
// Methods outside the few a route serves are one label, so a client cannot mint series.
std::string methodLabel(const std::string &method);

} // namespace mirelune
