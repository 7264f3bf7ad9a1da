#pragma once
// Per-user caches of what list and month views read: the ordered ids of a list query, the titles a
// search scans, each event rendered for one day, the occurrences of a month and the answer of a
// calendar day. Everything is kept per version of the user's events, so a change (a new version)
// makes the old entries unreachable. A write of one event made by this process is noted with its
// version, so that a rendered event or a month kept before it stays usable when that event is not
// in it, or is patched; any other change (another instance's, the dispatcher's) leaves a gap in
// those notes, and then everything older is recomputed. Users are spread over shards, each with
// its own lock, and a page takes the lock once for all its entries.
#include "core.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirelune {

// The days of one month on which a user's events fall: event ids per day (index 1..31).
struct MonthOccurrences {
    std::array<std::vector<int64_t>, 32> days;
};

struct TitleIndex; // event_store.h

class ListCache {
public:
    using Ids = std::shared_ptr<const std::vector<int64_t>>;
    using Text = std::shared_ptr<const std::string>;
    using Month = std::shared_ptr<const MonthOccurrences>;
    using Titles = std::shared_ptr<const TitleIndex>;

    // This process's own version of a user's events (one instance on SQLite).
    uint64_t version(int64_t user) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        return s.versions[user];
    }
    // A change of any of the user's events.
    void invalidate(int64_t user) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        ++s.versions[user];
    }
    // A change of one event (made, saved or deleted) by this process, committed as `storeVersion`
    // (PostgreSQL's shared version; nullopt on SQLite, where this process keeps the version).
    void changed(int64_t user, int64_t event, std::optional<uint64_t> storeVersion) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        const uint64_t v = ++s.versions[user];
        // Capped like the other maps: a dropped note only makes older entries recompute.
        if (s.notes.size() >= kNoteUsers && !s.notes.contains(user)) s.notes.clear();
        auto &notes = s.notes[user];
        notes[storeVersion.value_or(v)] = event;
        while (notes.size() > kNotes) notes.erase(notes.begin());
    }

    Ids find(int64_t user, const std::string &key, uint64_t version) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto hit = fresh(s.lists, {user, key}, version);
        stats.lists.count(hit);
        return hit ? *hit : nullptr;
    }
    // `version` must be read before the query that produced `ids`.
    void store(int64_t user, const std::string &key, uint64_t version, Ids ids) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.lists, {user, key}, {user, version, std::move(ids)}, 256);
    }

    // Rendered entries for these ids (nullptr where none is kept), valid for one day and for the
    // versions over which their event was not changed.
    std::vector<Text> findEvents(int64_t user, const std::vector<int64_t> &ids, uint64_t version, int today) {
        std::vector<Text> out(ids.size());
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        std::optional<Changes> changes;
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = s.events.find({user, ids[i]});
            if (it == s.events.end() || it->second.owner != user || it->second.value.today != today) continue;
            Entry<Rendered> &e = it->second;
            if (e.version != version) {
                if (!changes) changes = recentChanges(s, user, version);
                if (!changes->unchangedSince(ids[i], e.version)) continue;
                e.version = version;
            }
            out[i] = e.value.json;
        }
        for (const Text &t : out) stats.events.count(t != nullptr);
        return out;
    }
    void storeEvent(int64_t user, int64_t id, uint64_t version, int today, Text json) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.events, {user, id}, {user, version, Rendered{today, std::move(json)}}, 20000);
    }

    // The month at this version; or one kept before it, with the events changed since (`changed` is
    // then not empty, and the caller patches those events' days); nullptr when neither is known.
    Month findMonth(int64_t user, const std::string &key, uint64_t version, std::vector<int64_t> &changed) {
        changed.clear();
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto it = s.months.find({user, key});
        if (it == s.months.end() || it->second.owner != user) {
            stats.months.count(false);
            return nullptr;
        }
        const uint64_t kept = it->second.version;
        if (kept == version) {
            stats.months.count(true);
            return it->second.value;
        }
        const Changes changes = recentChanges(s, user, version);
        // A month kept before some changes and patched for them counts as found.
        stats.months.count(kept >= changes.from && kept <= version);
        if (kept < changes.from || kept > version) return nullptr;
        for (const auto &[event, at] : changes.latest)
            if (at > kept) changed.push_back(event);
        if (changed.empty()) it->second.version = version;
        return it->second.value;
    }
    void storeMonth(int64_t user, const std::string &key, uint64_t version, Month m) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.months, {user, key}, {user, version, std::move(m)}, 256);
    }

    // The user's titles in list order, valid for one version and one day.
    Titles findTitles(int64_t user, uint64_t version, int today) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto r = fresh(s.titles, {user, 0}, version);
        stats.titles.count(r && r->today == today);
        return r && r->today == today ? r->titles : nullptr;
    }
    // Kept within a budget of bytes per shard; a list above it is used once and not kept.
    void storeTitles(int64_t user, uint64_t version, int today, Titles t, size_t bytes) {
        if (bytes > kTitleBytes) return;
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        if (auto old = s.titles.find({user, 0}); old != s.titles.end()) {
            s.titleBytes -= old->second.value.bytes;
            s.titles.erase(old);
        }
        if (s.titleBytes + bytes > kTitleBytes) {
            s.titles.clear();
            s.titleBytes = 0;
        }
        s.titles.emplace(Key<int64_t>{user, 0}, Entry<KeptTitles>{user, version, KeptTitles{today, std::move(t), bytes}});
        s.titleBytes += bytes;
    }

    // A rendered answer (a calendar day), valid for one version and one day.
    Text findAnswer(int64_t user, const std::string &key, uint64_t version, int today) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        auto r = fresh(s.answers, {user, key}, version);
        stats.answers.count(r && r->today == today);
        return r && r->today == today ? r->json : nullptr;
    }
    void storeAnswer(int64_t user, const std::string &key, uint64_t version, int today, Text json) {
        Shard &s = shard(user);
        std::lock_guard lk(s.mu);
        put(s.answers, {user, key}, {user, version, Rendered{today, std::move(json)}}, 256);
    }

    struct Stats {
        CacheCounter lists, events, months, answers, titles;
    } stats;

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
    struct KeptTitles {
        int today;
        Titles titles;
        size_t bytes;
    };
    static constexpr size_t kNotes = 64;        // per user
    static constexpr size_t kNoteUsers = 1024;  // per shard
    static constexpr size_t kTitleBytes = size_t(8) << 20;
    struct Shard {
        std::mutex mu;
        std::unordered_map<int64_t, uint64_t> versions;
        // Per user: version -> the one event whose change made it, for the latest changes.
        std::unordered_map<int64_t, std::map<uint64_t, int64_t>> notes;
        Map<std::string, Ids> lists;
        Map<int64_t, Rendered> events;
        Map<std::string, Month> months;
        Map<std::string, Rendered> answers;
        Map<int64_t, KeptTitles> titles;
        size_t titleBytes = 0;
    };

    // The changes noted up to `version`, back to the first version without a note (a change not
    // made here, or notes already dropped): each event's latest.
    struct Changes {
        uint64_t from; // every version after it and up to `version` is noted
        std::vector<std::pair<int64_t, uint64_t>> latest;

        // Whether an entry kept at version `kept` still holds for this event.
        bool unchangedSince(int64_t event, uint64_t kept) const {
            if (kept < from) return false;
            for (const auto &[e, at] : latest)
                if (e == event) return at <= kept;
            return true;
        }
    };
    static Changes recentChanges(Shard &s, int64_t user, uint64_t version) {
        Changes c{version, {}};
        auto n = s.notes.find(user);
        if (n == s.notes.end()) return c;
        for (auto it = n->second.find(version); it != n->second.end() && it->first == c.from && c.from > 0;) {
            if (std::none_of(c.latest.begin(), c.latest.end(), [&](const auto &l) { return l.first == it->second; }))
                c.latest.emplace_back(it->second, it->first);
            --c.from;
            if (it == n->second.begin()) break;
            --it;
        }
        return c;
    }

    Shard &shard(int64_t user) { return shards_[uint64_t(user) % shards_.size()]; }

    std::array<Shard, 16> shards_;
};

} // namespace mirelune
