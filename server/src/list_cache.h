#pragma once
// Per-user caches of what list and month views read: the ordered ids of a list query, each event
// rendered for one day, and the occurrences of a month. Everything is kept per version of the
// user's events, so a change (a new version) makes the old entries unreachable. Users are spread
// over shards, each with its own lock, and a page takes the lock once for all its entries.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirelune {

// The days of one month on which a user's events fall: event ids per day (index 1..31).
struct MonthOccurrences {
    std::array<std::vector<int64_t>, 32> days;
};

class ListCache {
public:
    using Ids = std::shared_ptr<const std::vector<int64_t>>;
    using Text = std::shared_ptr<const std::string>;
    using Month = std::shared_ptr<const MonthOccurrences>;

    // This process's own version of a user's events (one instance on SQLite).
    uint64_t version(int64_t user) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        return s.versions[user];
    }
    void invalidate(int64_t user) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        ++s.versions[user];
    }

    Ids find(int64_t user, const std::string &key, uint64_t version) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto it = s.lists.find(key);
        return it != s.lists.end() && it->second.first == version ? it->second.second : nullptr;
    }
    // `version` must be read before the query that produced `ids`.
    void store(int64_t user, const std::string &key, uint64_t version, Ids ids) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        if (s.lists.size() >= 256) s.lists.clear();
        s.lists[key] = {version, std::move(ids)};
    }

    // Rendered entries for these ids (nullptr where none is kept), valid for one version and one day.
    std::vector<Text> findEvents(int64_t user, const std::vector<int64_t> &ids, uint64_t version, int today) {
        std::vector<Text> out(ids.size());
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = s.events.find(ids[i]);
            if (it != s.events.end() && it->second.version == version && it->second.today == today)
                out[i] = it->second.json;
        }
        return out;
    }
    void storeEvent(int64_t user, int64_t id, uint64_t version, int today, Text json) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        if (s.events.size() >= 20000) s.events.clear();
        s.events[id] = {version, today, std::move(json)};
    }

    Month findMonth(int64_t user, const std::string &key, uint64_t version) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto it = s.months.find(key);
        return it != s.months.end() && it->second.first == version ? it->second.second : nullptr;
    }
    void storeMonth(int64_t user, const std::string &key, uint64_t version, Month m) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        if (s.months.size() >= 256) s.months.clear();
        s.months[key] = {version, std::move(m)};
    }

private:
    struct Rendered {
        uint64_t version;
        int today;
        Text json;
    };
    struct Shard {
        std::mutex mu;
        std::unordered_map<int64_t, uint64_t> versions;
        std::unordered_map<std::string, std::pair<uint64_t, Ids>> lists;
        std::unordered_map<int64_t, Rendered> events;
        std::unordered_map<std::string, std::pair<uint64_t, Month>> months;
    };
    Shard &shard(int64_t user) { return shards_[uint64_t(user) % shards_.size()]; }

    std::array<Shard, 16> shards_;
};

} // namespace mirelune
