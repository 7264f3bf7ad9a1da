/*
 * Counts HTTP requests and reminder sends in atomic counters and renders them in the Prometheus
 * text format. request finds or creates a series for each listener, route and method under a
 * shared mutex, then updates its counters without holding the lock. write holds the shared lock
 * while Exposition builds one string of HELP and TYPE headers and samples. routeLabel and
 * methodLabel limit paths and methods to a bounded set of label values.
 */
#include "metrics.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace mirelune {

namespace {

std::string number(double v) {
    char buf[64];
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // 0.25 gives "0.25".
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void escapeInto(std::string &out, const std::string &v) {
    // Backslash, double quote and newline are the characters a Prometheus label value must escape;
    // every other byte is copied unchanged.
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
}

} // namespace

void Exposition::family(const char *name, const char *type, const char *help) {
    out_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void Exposition::sample(const std::string &name, std::initializer_list<std::pair<const char *, std::string>> labels,
                        double value) {
    out_ += name;
    if (labels.size()) {
        out_ += '{';
        bool first = true;
        for (const auto &[k, v] : labels) {
            if (!first) out_ += ',';
            first = false;
            out_ += k;
            out_ += "=\"";
            escapeInto(out_, v);
            out_ += '"';
        }
        out_ += '}';
    }
    out_ += ' ';
    out_ += number(value);
    out_ += '\n';
}

void Metrics::request(const std::string &listener, const std::string &route, const std::string &method, int status,
                      double seconds) {
    Key key{listener, route, method};
    Series *s = nullptr;
    {
        // Fast path: an existing series is found under the shared lock. The pointer stays usable
        // after unlocking because the Series itself lives behind a unique_ptr.
        std::shared_lock lk(mu_);
        if (auto it = series_.find(key); it != series_.end()) s = it->second.get();
    }
    if (!s) {
        std::unique_lock lk(mu_);
        // Another thread may have inserted the same key between the two locks, so an existing slot
        // is reused and not replaced.
        auto &slot = series_[key];
        if (!slot) slot = std::make_unique<Series>();
        s = slot.get();
    }
    // A status outside 100..599 is counted at index 0 and written out as status "0".
    s->statuses[size_t(status >= 100 && status < 600 ? status : 0)].fetch_add(1, std::memory_order_relaxed);
    // Buckets are cumulative: a 0.03 s request increments every bucket whose bound is at least
    // 0.03, from the narrowest up.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) s->buckets[i].fetch_add(1, std::memory_order_relaxed);
    s->micros.fetch_add(uint64_t(seconds * 1e6), std::memory_order_relaxed);
    s->count.fetch_add(1, std::memory_order_relaxed);
}

void Metrics::send(const std::string &channel, const std::string &result) {
    // A channel or result not named in kChannels or kResults is not counted.
    for (size_t c = 0; c < kChannels.size(); ++c)
        if (channel == kChannels[c])
            for (size_t r = 0; r < kResults.size(); ++r)
                if (result == kResults[r]) sends_[c][r].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::write(Exposition &out) const {
    std::shared_lock lk(mu_);
    out.family("mirelune_http_requests_total", "counter", "Requests answered, by listener, route pattern, method and status.");
    for (const auto &[key, s] : series_) {
        const auto &[listener, route, method] = key;
        for (size_t status = 0; status < s->statuses.size(); ++status)
            if (const uint64_t n = s->statuses[status].load(std::memory_order_relaxed))
                out.sample("mirelune_http_requests_total",
                           {{"listener", listener}, {"route", route}, {"method", method}, {"status", std::to_string(status)}},
                           double(n));
    }
    out.family("mirelune_http_request_duration_seconds", "histogram",
               "Time from a whole request having arrived to its answer written.");
    for (const auto &[key, s] : series_) {
        const auto &[listener, route, method] = key;
        const std::string name = "mirelune_http_request_duration_seconds";
        // Requests counted while this is read must not leave a bucket above a wider one or above
        // the count, which is read first.
        const uint64_t count = s->count.load(std::memory_order_relaxed);
        uint64_t below = 0;
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            // Each value is held between the previous bucket and count, because a request being
            // recorded may have raised a narrow bucket but not yet a wider one or the count. With
            // count read as 10 and a bucket read as 11, 10 is written.
            below = std::min(count, std::max(below, s->buckets[i].load(std::memory_order_relaxed)));
            out.sample(name + "_bucket", {{"listener", listener}, {"route", route}, {"method", method}, {"le", number(kBuckets[i])}},
                       double(below));
        }
        out.sample(name + "_bucket", {{"listener", listener}, {"route", route}, {"method", method}, {"le", "+Inf"}}, double(count));
        out.sample(name + "_sum", {{"listener", listener}, {"route", route}, {"method", method}},
                   double(s->micros.load(std::memory_order_relaxed)) / 1e6);
        out.sample(name + "_count", {{"listener", listener}, {"route", route}, {"method", method}}, double(count));
    }
    out.family("mirelune_reminder_sends_total", "counter", "Reminder sends, by channel and result.");
    // Every channel and result pair is written, zeros included.
    for (size_t c = 0; c < kChannels.size(); ++c)
        for (size_t r = 0; r < kResults.size(); ++r)
            out.sample("mirelune_reminder_sends_total", {{"channel", kChannels[c]}, {"result", kResults[r]}},
                       double(sends_[c][r].load(std::memory_order_relaxed)));
}

std::string routeLabel(const std::string &path, const std::smatch &matches) {
    // An empty match set means no route pattern matched, and all such requests share one label.
    if (matches.empty()) return "unmatched";
    std::string out;
    size_t at = 0;
    // Each matched capture group becomes {id}, and the literal text between groups is kept; a
    // group that starts before the previous one ends is skipped. For the path "/api/events/42"
    // with one group on "42", the label is "/api/events/{id}".
    for (size_t i = 1; i < matches.size(); ++i) {
        if (!matches[i].matched) continue;
        const size_t pos = size_t(matches.position(i));
        if (pos < at || pos > path.size()) continue;
        out.append(path, at, pos - at);
        out += "{id}";
        at = pos + size_t(matches.length(i));
    }
    if (at < path.size()) out.append(path, at, std::string::npos);
    return out;
}

std::string methodLabel(const std::string &method) {
    // Any other method maps to "other", which keeps the set of method labels fixed.
    for (const char *m : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
        if (method == m) return method;
    return "other";
}

} // namespace mirelune
