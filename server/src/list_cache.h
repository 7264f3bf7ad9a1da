#pragma once
// Per-user caches of what list and month views read: the ordered ids of a list query, each event
// rendered for one day, the occurrences of a month and the answer of a calendar day. Everything is kept per version of the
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
        auto hit = fresh(s.lists, {user, key}, version);
        return hit ? *hit : nullptr;
    }
    // `version` must be read before the query that produced `ids`.
    void store(int64_t user, const std::string &key, uint64_t version, Ids ids) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.lists, {user, key}, {user, version, std::move(ids)}, 256);
    }

    // Rendered entries for these ids (nullptr where none is kept), valid for one version and one day.
    std::vector<Text> findEvents(int64_t user, const std::vector<int64_t> &ids, uint64_t version, int today) {
        std::vector<Text> out(ids.size());
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        for (size_t i = 0; i < ids.size(); ++i)
            if (auto r = fresh(s.events, {user, ids[i]}, version); r && r->today == today) out[i] = r->json;
        return out;
    }
    void storeEvent(int64_t user, int64_t id, uint64_t version, int today, Text json) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.events, {user, id}, {user, version, Rendered{today, std::move(json)}}, 20000);
    }

    Month findMonth(int64_t user, const std::string &key, uint64_t version) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto hit = fresh(s.months, {user, key}, version);
        return hit ? *hit : nullptr;
    }
    void storeMonth(int64_t user, const std::string &key, uint64_t version, Month m) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.months, {user, key}, {user, version, std::move(m)}, 256);
    }

    // A rendered answer (a calendar day), valid for one version and one day.
    Text findAnswer(int64_t user, const std::string &key, uint64_t version, int today) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto r = fresh(s.answers, {user, key}, version);
        return r && r->today == today ? r->json : nullptr;
    }
    void storeAnswer(int64_t user, const std::string &key, uint64_t version, int today, Text json) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.answers, {user, key}, {user, version, Rendered{today, std::move(json)}}, 256);
    }

private:
    // Users share shards and versions repeat across users (every user starts at the same one), so
    // every key and every entry names its owner, and a lookup answers only for that owner.
    template <class K> struct Key {
        int64_t owner;
        K key;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        template <class K> size_t operator()(const Key<K> &k) const {
            return std::hash<K>{}(k.key) * 31 + std::hash<int64_t>{}(k.owner);
        }
    };
    template <class V> struct Entry {
        int64_t owner;
        uint64_t version;
        V value;
    };
    template <class K, class V> using Map = std::unordered_map<Key<K>, Entry<V>, KeyHash>;

    template <class K, class V> static const V *fresh(const Map<K, V> &m, const Key<K> &k, uint64_t version) {
        auto it = m.find(k);
        if (it == m.end() || it->second.owner != k.owner || it->second.version != version) return nullptr;
        return &it->second.value;
    }
    template <class K, class V> static void put(Map<K, V> &m, Key<K> k, Entry<V> e, size_t cap) {
        if (m.size() >= cap) m.clear();
        m.insert_or_assign(std::move(k), std::move(e));
    }

    struct Rendered {
        int today;
        Text json;
    };
    struct Shard {
        std::mutex mu;
        std::unordered_map<int64_t, uint64_t> versions;
        Map<std::string, Ids> lists;
        Map<int64_t, Rendered> events;
        Map<std::string, Month> months;
        Map<std::string, Rendered> answers;
    };
    Shard &shard(int64_t user) { return shards_[uint64_t(user) % shards_.size()]; }

    std::array<Shard, 16> shards_;
};

} // namespace mirelune
