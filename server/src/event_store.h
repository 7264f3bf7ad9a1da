#pragma once
// The event store: events, their reminders and custom entries, the stored rows and the operations on them.
#include "calendar.h"
#include "db.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelune {

struct ReminderInput {
    int days = 0;
    std::string time = "09:00";
    int order = 1;
    int sms = 0, email = 0, voice = 0, wechat = 0, app = 0;
};

struct CustomInput {
    std::optional<int64_t> id;
    std::string key, value;
    int order = 0;
    std::string type = "text";
};

struct EventInput {
    std::string title;
    std::optional<std::string> description;
    int category = 1;
    std::string tag;
    bool lunar = false;
    std::optional<int> year;
    int month = 1, day = 1;
    cal::Repeat repeat = cal::Repeat::None;
    int interval = 0;
    std::string status = "ACTIVE";
    std::vector<ReminderInput> reminders;
    std::vector<CustomInput> customs;
    bool deleteOldCustomFields = false;
};

struct EventRow {
    int64_t id = 0, userId = 0;
    std::string title;
    std::optional<std::string> description;
    int category = 0;
    std::string tag;
    bool lunar = false;
    std::optional<int> year;
    int month = 1, day = 1;
    std::string repeatType;
    int interval = 0;
    std::string status;
    int64_t createdAt = 0, updatedAt = 0;

    cal::DateRule rule() const;
};

struct ReminderConfigRow {
    int64_t id = 0;
    int days = 0;
    std::string time;
    int order = 0;
    int sms = 0, email = 0, voice = 0, wechat = 0, app = 0;
    std::optional<int64_t> nextFireAt;
};

struct CustomRow {
    int64_t id = 0;
    std::string key, value;
    int order = 0;
    std::string type;
};

// What an event shows beside its own row.
struct EventDetail {
    std::vector<ReminderConfigRow> reminders;
    std::vector<CustomRow> customs;
};

struct ListFilter {
    bool daily = true; // false: leave out events that repeat every day
    std::optional<int64_t> category;
    std::string search; // part of the title, taken literally
};

// The titles of a user's events in list order, lowered for ASCII, for search to scan in memory.
struct TitleIndex {
    std::vector<int64_t> ids;
    std::vector<int64_t> categories;
    std::vector<uint8_t> daily;
    std::vector<uint32_t> ends; // where each title ends in `text`
    std::string text;           // the titles one after the other

    // Ids of the titles that contain `search` (taken literally, ASCII without regard to case) and
    // pass the other filters, in list order.
    std::vector<int64_t> match(const ListFilter &f) const;
    size_t bytes() const;
};

std::string lowerAscii(std::string s);

class EventStore {
public:
    explicit EventStore(Connection &c) : c_(c) {}

    std::optional<EventRow> find(int64_t id, int64_t userId);
    EventDetail detail(const EventRow &e);
    // The details of many events in a few queries, in the order of `rows`.
    std::vector<EventDetail> details(const std::vector<EventRow> &rows);
    int64_t count(int64_t userId);

    // Adds an event inside the caller's transaction (seeding, benchmarks).
    int64_t insert(int64_t userId, const EventInput &in, int64_t now);
    // Adds an event unless the user already has `limit`; nullopt then.
    std::optional<int64_t> create(int64_t userId, const EventInput &in, int64_t now, int64_t limit);
    // false when the user has no such event.
    bool update(int64_t id, int64_t userId, const EventInput &in, int64_t now);
    bool remove(int64_t id, int64_t userId);

    // Ids in list order (next date, then id); `f.search` is not read here: a search matches a TitleIndex.
    std::vector<int64_t> listIds(int64_t userId, const ListFilter &f);
    TitleIndex titles(int64_t userId);
    // Recomputes list positions that went stale when their next date passed; true when any changed.
    bool refreshSortKeys(int64_t userId, int todayJd);
    // The events of the user that may fall in a solar month: those of that month, the lunar ones of
    // the lunar months overlapping it (a leap month and its ordinary month alike; all lunar ones
    // when `lunarMonths` is nullopt), and those repeating daily, weekly or monthly.
    std::vector<EventRow> monthCandidates(int64_t userId, bool daily, int solarMonth,
                                          const std::optional<std::vector<int>> &lunarMonths);

    // The version of a user's events shared by every instance on a PostgreSQL database: each write
    // moves it inside its own transaction, and cached pages are kept per version. (One instance on
    // SQLite keeps the version in memory.)
    int64_t dataVersion(int64_t userId);
    void bumpVersion(int64_t userId);
    // The version the last write of this store made (PostgreSQL), once it is committed.
    std::optional<uint64_t> writtenVersion() const { return written_; }

private:
    void writeReminders(const EventRow &e, const std::vector<ReminderInput> &rs, int64_t now);
    void insertCustom(int64_t eventId, const CustomInput &ci);

    Connection &c_;
    std::optional<uint64_t> written_;
};

// For the demo seed, inside its transaction.
inline int64_t insertEvent(Connection &c, int64_t userId, const EventInput &in, int64_t now) {
    return EventStore(c).insert(userId, in, now);
}

// Column list matching readEventRow, for stores that join events.
extern const char *kEventColumns;
EventRow readEventRow(const Stmt &s, int first = 0);

bool isDaily(cal::Repeat r, int interval);

} // namespace mirelune
