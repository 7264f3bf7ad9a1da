#pragma once
// Signed-in callers seen in the last seconds: a token checked once (signature, claims, account row)
// is trusted for a short time instead of on every request. Any change that can end a session or
// alter what an account shows (password, name, deletion) drops every entry.
#include "accounts.h"
#include "core.h"
#include "security.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace mirelune {

class SessionCache {
public:
    struct Entry {
        Account account;
        security::Claims claims;
        int64_t trustedUntil = 0;
    };

    explicit SessionCache(int64_t ttlSeconds = 10) : ttl_(ttlSeconds) {}

    std::optional<Entry> find(const std::string &token, int64_t now) {
        Shard &s = shard(token);
        const uint64_t epoch = epoch_.load(std::memory_order_acquire);
        std::lock_guard lk(s.mu);
        auto it = s.map.find(token);
        if (it == s.map.end()) {
            stats.count(false);
            return std::nullopt;
        }
        if (it->second.epoch != epoch || it->second.entry.trustedUntil <= now) {
            s.map.erase(it);
            stats.count(false);
            return std::nullopt;
        }
        stats.count(true);
        return it->second.entry;
    }

    // `epoch` must be read (epoch()) before the account row that went into the entry.
    void store(const std::string &token, Entry e, uint64_t epoch, int64_t now) {
        e.trustedUntil = std::min(now + ttl_, e.claims.exp);
        Shard &s = shard(token);
        std::lock_guard lk(s.mu);
        if (s.map.size() >= 4096) s.map.clear();
        s.map[token] = {std::move(e), epoch};
    }

    uint64_t epoch() const { return epoch_.load(std::memory_order_acquire); }
    void invalidateAll() { epoch_.fetch_add(1, std::memory_order_acq_rel); }

    CacheCounter stats;

private:
    struct Stored {
        Entry entry;
        uint64_t epoch;
    };
    struct Shard {
        std::mutex mu;
        std::unordered_map<std::string, Stored> map;
    };
    Shard &shard(const std::string &token) { return shards_[std::hash<std::string>{}(token) % shards_.size()]; }

    int64_t ttl_;
    std::atomic<uint64_t> epoch_{0};
    std::array<Shard, 16> shards_;
};

} // namespace mirelune
