/*
 * Reads and writes a user's events together with their reminder configs and custom entries through
 * one Connection. create, update, remove and refreshSortKeys each run in a transaction taken with
 * the user's lock and call bumpVersion before commit, which on PostgreSQL moves the shared
 * per-user data version. Each stored event also carries derived columns, is_daily and sort_key,
 * that list queries filter and order by. sort_key depends on the date rule and on today, so
 * refreshSortKeys recomputes it once dates pass. TitleIndex holds the titles in memory for
 * substring search.
 */
#include "event_store.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace mirelune {

namespace {

// Column order is fixed: detail reads these by position, and details reads them one column later,
// after event_id.
const std::string kConfigCols =
    "id, days, time, ord, send_sms, send_email, send_voice, send_wechat, send_app, next_fire_at";

} // namespace

// A daily repeat with interval 0 or 1 counts as daily, but every 2 days or more does not; the
// result is stored as is_daily so lists can leave these events out.
bool isDaily(cal::Repeat r, int interval) { return r == cal::Repeat::Daily && interval <= 1; }

const char *kEventColumns = "id, user_id, title, description, category, tag, lunar, year, month, day, repeat_type, "
                            "repeat_interval, status, created_at, updated_at";

// Reads the fifteen columns of kEventColumns in order, starting at column f so that a join can
// select other columns first; the list and this reader must change together.
EventRow readEventRow(const Stmt &s, int f) {
    EventRow e;
    e.id = s.i64(f);
    e.userId = s.i64(f + 1);
    e.title = s.text(f + 2);
    e.description = s.optText(f + 3);
    e.category = s.i32(f + 4);
    e.tag = s.text(f + 5);
    e.lunar = s.i32(f + 6) != 0;
    e.year = s.optInt(f + 7);
    e.month = s.i32(f + 8);
    e.day = s.i32(f + 9);
    e.repeatType = s.text(f + 10);
    e.interval = s.i32(f + 11);
    e.status = s.text(f + 12);
    e.createdAt = s.i64(f + 13);
    e.updatedAt = s.i64(f + 14);
    return e;
}

cal::DateRule EventRow::rule() const {
    cal::DateRule r;
    r.lunar = lunar;
    r.year = year;
    r.month = month;
    r.day = day;
    // A stored repeat name that does not parse is read as no repeat instead of failing.
    r.repeat = cal::parseRepeat(repeatType).value_or(cal::Repeat::None);
    r.interval = interval;
    r.anchorYear = cal::anchorYearFor(lunar, cal::toLocal(createdAt).jd);
    return r;
}

// An unknown id and another user's event both give nullopt, so callers cannot tell the two apart.
std::optional<EventRow> EventStore::find(int64_t id, int64_t userId) {
    auto s = c_.prepare(std::string("SELECT ") + kEventColumns + " FROM events WHERE id=? AND user_id=?");
    s.bind(id).bind(userId);
    if (!s.step()) return std::nullopt;
    return readEventRow(s);
}

EventDetail EventStore::detail(const EventRow &e) {
    EventDetail d;
    {
        // Ordered by ord, then id, so the first reminder eventJson summarises has the lowest
        // order.
        auto s = c_.prepare("SELECT " + kConfigCols + " FROM reminder_configs WHERE event_id=? ORDER BY ord, id");
        s.bind(e.id);
        while (s.step())
            d.reminders.push_back(ReminderConfigRow{s.i64(0), s.i32(1), s.text(2), s.i32(3), s.i32(4), s.i32(5),
                                                    s.i32(6), s.i32(7), s.i32(8), s.optI64(9)});
    }
    auto s = c_.prepare("SELECT id, data_key, data_value, data_order, data_type FROM custom_fields WHERE event_id=? "
                        "ORDER BY data_order, id");
    s.bind(e.id);
    while (s.step()) d.customs.push_back(CustomRow{s.i64(0), s.text(1), s.text(2), s.i32(3), s.text(4)});
    return d;
}

// `at` maps each id to its slot, so every result lands in the detail at its row's position however
// the query orders it.
std::vector<EventDetail> EventStore::details(const std::vector<EventRow> &rows) {
    std::vector<EventDetail> out(rows.size());
    std::unordered_map<int64_t, size_t> at;
    for (size_t i = 0; i < rows.size(); ++i) at[rows[i].id] = i;
    // Chunks keep the statement under every store's limit on parameters.
    constexpr size_t kChunk = 500;
    // For example, 1200 rows run as chunks of 500, 500 and 200, with two queries per chunk: six in
    // all.
    for (size_t from = 0; from < rows.size(); from += kChunk) {
        const size_t n = std::min(kChunk, rows.size() - from);
        std::string in = "?";
        for (size_t i = 1; i < n; ++i) in += ",?";
        {
            auto r = c_.prepare("SELECT event_id, " + kConfigCols + " FROM reminder_configs WHERE event_id IN (" + in +
                                ") ORDER BY event_id, ord, id");
            for (size_t i = from; i < from + n; ++i) r.bind(rows[i].id);
            while (r.step())
                out[at.at(r.i64(0))].reminders.push_back(ReminderConfigRow{r.i64(1), r.i32(2), r.text(3), r.i32(4),
                                                                           r.i32(5), r.i32(6), r.i32(7), r.i32(8),
                                                                           r.i32(9), r.optI64(10)});
        }
        auto cu = c_.prepare("SELECT event_id, id, data_key, data_value, data_order, data_type FROM custom_fields "
                             "WHERE event_id IN (" + in + ") ORDER BY event_id, data_order, id");
        for (size_t i = from; i < from + n; ++i) cu.bind(rows[i].id);
        while (cu.step())
            out[at.at(cu.i64(0))].customs.push_back(CustomRow{cu.i64(1), cu.text(2), cu.text(3), cu.i32(4), cu.text(5)});
    }
    return out;
}

// Gives 0 when the query returns no row.
int64_t EventStore::count(int64_t userId) {
    auto s = c_.prepare("SELECT COUNT(*) FROM events WHERE user_id=?");
    s.bind(userId);
    return s.step() ? s.i64(0) : 0;
}

namespace {

// The repeat is stored by name, and createdAt is passed in so that an update keeps the original
// creation time.
EventRow rowFrom(int64_t id, int64_t userId, const EventInput &in, int64_t createdAt, int64_t now) {
    EventRow e;
    e.id = id;
    e.userId = userId;
    e.title = in.title;
    e.description = in.description;
    e.category = in.category;
    e.tag = in.tag;
    e.lunar = in.lunar;
    e.year = in.year;
    e.month = in.month;
    e.day = in.day;
    e.repeatType = cal::repeatName(in.repeat);
    e.interval = in.interval;
    e.status = in.status;
    e.createdAt = createdAt;
    e.updatedAt = now;
    return e;
}

} // namespace

// Replaces all of the event's reminders: the old rows are deleted and the list is reinserted, so
// reminder ids change on every save and an empty list leaves none. Only ACTIVE events get a next
// firing time; otherwise null is stored.
void EventStore::writeReminders(const EventRow &e, const std::vector<ReminderInput> &rs, int64_t now) {
    c_.prepare("DELETE FROM reminder_configs WHERE event_id=?").bind(e.id).exec();
    const auto rule = e.rule();
    for (const auto &r : rs) {
        std::optional<int64_t> next;
        if (e.status == "ACTIVE") next = cal::nextFireAfter(rule, r.days, cal::parseTimeOfDay(r.time), now);
        c_.prepare("INSERT INTO reminder_configs(event_id, days, time, ord, send_sms, send_email, send_voice, "
                   "send_wechat, send_app, next_fire_at) VALUES(?,?,?,?,?,?,?,?,?,?)")
            .bind(e.id).bind(r.days).bind(r.time).bind(r.order).bind(r.sms).bind(r.email).bind(r.voice)
            .bind(r.wechat).bind(r.app).bind(next)
            .exec();
    }
}

void EventStore::insertCustom(int64_t eventId, const CustomInput &ci) {
    c_.prepare("INSERT INTO custom_fields(event_id, data_key, data_value, data_order, data_type) VALUES(?,?,?,?,?)")
        .bind(eventId).bind(ci.key).bind(ci.value).bind(ci.order).bind(ci.type)
        .exec();
}

// Neither opens a transaction nor checks the limit; create wraps it. sort_key uses the local day
// of `now`, and the id comes from RETURNING before the reminders and customs, which need it.
int64_t EventStore::insert(int64_t userId, const EventInput &in, int64_t now) {
    EventRow e = rowFrom(0, userId, in, now, now);
    const int today = cal::toLocal(now).jd;
    {
        auto s = c_.prepare("INSERT INTO events(user_id, title, description, category, tag, lunar, year, month, day, "
                            "repeat_type, repeat_interval, status, is_daily, sort_key, created_at, updated_at) "
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id");
        s.bind(userId).bind(e.title).bind(e.description).bind(e.category).bind(e.tag).bind(e.lunar).bind(e.year)
            .bind(e.month).bind(e.day).bind(e.repeatType).bind(e.interval).bind(e.status)
            .bind(isDaily(in.repeat, in.interval)).bind(cal::sortKey(e.rule(), today)).bind(now).bind(now);
        s.step();
        e.id = s.i64(0);
        s.exec();
    }
    writeReminders(e, in.reminders, now);
    for (const auto &ci : in.customs) insertCustom(e.id, ci);
    return e.id;
}

std::optional<int64_t> EventStore::create(int64_t userId, const EventInput &in, int64_t now, int64_t limit) {
    Tx tx(c_, {TxLock::user(userId)});
    // The count and the insert share one transaction taken with the user's lock; reaching `limit`
    // returns nullopt before anything is written.
    if (count(userId) >= limit) return std::nullopt;
    const int64_t id = insert(userId, in, now);
    bumpVersion(userId);
    tx.commit();
    return id;
}

bool EventStore::update(int64_t id, int64_t userId, const EventInput &in, int64_t now) {
    Tx tx(c_, {TxLock::user(userId)});
    auto old = find(id, userId);
    if (!old) return false;
    // Id, owner and createdAt come from the stored row, and everything else comes from the input.
    EventRow e = rowFrom(old->id, old->userId, in, old->createdAt, now);
    const int today = cal::toLocal(now).jd;
    c_.prepare("UPDATE events SET title=?, description=?, category=?, tag=?, lunar=?, year=?, month=?, day=?, "
               "repeat_type=?, repeat_interval=?, status=?, is_daily=?, sort_key=?, updated_at=? WHERE id=? AND user_id=?")
        .bind(e.title).bind(e.description).bind(e.category).bind(e.tag).bind(e.lunar).bind(e.year).bind(e.month)
        .bind(e.day).bind(e.repeatType).bind(e.interval).bind(e.status).bind(isDaily(in.repeat, in.interval))
        .bind(cal::sortKey(e.rule(), today)).bind(now).bind(e.id).bind(e.userId)
        .exec();
    writeReminders(e, in.reminders, now);
    // With the flag, every old entry is deleted and the list is inserted fresh, so ids in the
    // input are ignored.
    if (in.deleteOldCustomFields) {
        c_.prepare("DELETE FROM custom_fields WHERE event_id=?").bind(e.id).exec();
        for (const auto &ci : in.customs) insertCustom(e.id, ci);
    } else {
        // Without the flag, entries that name one of this event's entries change it; the rest are added.
        for (const auto &ci : in.customs) {
            if (ci.id) {
                c_.prepare("UPDATE custom_fields SET data_key=?, data_value=?, data_order=?, data_type=? "
                           "WHERE id=? AND event_id=?")
                    .bind(ci.key).bind(ci.value).bind(ci.order).bind(ci.type).bind(*ci.id).bind(e.id)
                    .exec();
                // An id that names no entry of this event changes no row and falls through to an
                // insert, so an id taken from another event adds a new entry here.
                if (c_.changes() > 0) continue;
            }
            insertCustom(e.id, ci);
        }
    }
    bumpVersion(userId);
    tx.commit();
    return true;
}

bool EventStore::remove(int64_t id, int64_t userId) {
    Tx tx(c_, {TxLock::user(userId)});
    c_.prepare("DELETE FROM events WHERE id=? AND user_id=?").bind(id).bind(userId).exec();
    // The version moves only when a row was really deleted, so an unknown id returns false and
    // leaves it unchanged.
    const bool gone = c_.changes() > 0;
    if (gone) bumpVersion(userId);
    tx.commit();
    return gone;
}

std::vector<int64_t> EventStore::listIds(int64_t userId, const ListFilter &f) {
    std::string sql = "SELECT id FROM events WHERE user_id=?";
    if (!f.daily) sql += " AND is_daily=0";
    if (f.category) sql += " AND category=?";
    auto s = c_.prepare(sql + " ORDER BY sort_key, id");
    s.bind(userId);
    // Values are bound in the order their placeholders were added: the user first, then the
    // category.
    if (f.category) s.bind(*f.category);
    std::vector<int64_t> ids;
    while (s.step()) ids.push_back(s.i64(0));
    return ids;
}

// Takes every event of the user whatever the filter; match applies the daily and category filters
// later.
TitleIndex EventStore::titles(int64_t userId) {
    // Read from the list's index (events_list_title), not from the rows.
    auto s = c_.prepare("SELECT id, category, is_daily, title FROM events WHERE user_id=? ORDER BY sort_key, id");
    s.bind(userId);
    TitleIndex t;
    while (s.step()) {
        t.ids.push_back(s.i64(0));
        t.categories.push_back(s.i64(1));
        t.daily.push_back(uint8_t(s.i32(2) != 0));
        // Titles are joined with no separator and `ends` holds running offsets: "Ab" and "cd" give
        // text "abcd" and ends [2, 4].
        t.text += lowerAscii(s.text(3));
        t.ends.push_back(uint32_t(t.text.size()));
    }
    return t;
}

// Only A–Z change; the bytes of multibyte UTF-8 characters are left alone, so "ÉA" becomes "Éa".
std::string lowerAscii(std::string s) {
    for (char &ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return s;
}

std::vector<int64_t> TitleIndex::match(const ListFilter &f) const {
    const std::string needle = lowerAscii(f.search);
    std::vector<int64_t> out;
    // An empty search matches nothing, not every title.
    if (needle.empty()) return out;
    // Titles are valid UTF-8 and so is the search (checked where it arrives): a byte match is a
    // match of whole characters. One scan over all titles; a match across two titles is none.
    const char *base = text.data();
    size_t from = 0;
    while (from + needle.size() <= text.size()) {
        auto hit = static_cast<const char *>(memmem(base + from, text.size() - from, needle.data(), needle.size()));
        if (!hit) break;
        const size_t at = size_t(hit - base);
        // upper_bound finds the first title ending after `at`, which is the title the hit starts
        // in. With "ab" and "cab" (ends [2, 5]), searching "ab" keeps title 0 at 0 and title 1 at
        // 3; searching "bc" finds 1, which crosses end 2 and is dropped.
        const size_t i = size_t(std::upper_bound(ends.begin(), ends.end(), uint32_t(at)) - ends.begin());
        if (at + needle.size() <= ends[i] && (f.daily || !daily[i]) && (!f.category || categories[i] == *f.category))
            out.push_back(ids[i]);
        // Resuming at the title's end reports each title once; a later start within the same title
        // would also cross its end.
        from = ends[i];
    }
    return out;
}

// An estimate: text plus, per entry, the id, category, daily flag and end, plus the struct itself;
// vector capacity is not counted.
size_t TitleIndex::bytes() const {
    return text.size() + ids.size() * (sizeof(int64_t) * 2 + sizeof(uint8_t) + sizeof(uint32_t)) + sizeof(*this);
}

// Stale means sort_key below today's day number. The rows are read before the transaction, and the
// UPDATE repeats sort_key<today so a row refreshed meanwhile is left alone; true whenever stale
// rows were found.
bool EventStore::refreshSortKeys(int64_t userId, int todayJd) {
    std::vector<EventRow> stale;
    {
        auto s = c_.prepare(std::string("SELECT ") + kEventColumns + " FROM events WHERE user_id=? AND sort_key<?");
        s.bind(userId).bind(int64_t(todayJd));
        while (s.step()) stale.push_back(readEventRow(s));
    }
    if (stale.empty()) return false;
    Tx tx(c_, {TxLock::user(userId)});
    for (const auto &e : stale)
        c_.prepare("UPDATE events SET sort_key=? WHERE id=? AND sort_key<?")
            .bind(cal::sortKey(e.rule(), todayJd)).bind(e.id).bind(int64_t(todayJd))
            .exec();
    bumpVersion(userId);
    tx.commit();
    return true;
}

std::vector<EventRow> EventStore::monthCandidates(int64_t userId, bool daily, int solarMonth,
                                                  const std::optional<std::vector<int>> &lunarMonths) {
    // Three index reads (events_repeat, then events_month twice) rather than one OR.
    const std::string cols = std::string("SELECT ") + kEventColumns + " FROM events WHERE user_id=? AND ";
    const char *shortRepeat = "repeat_type IN ('DAILY','WEEKLY','MONTHLY')";
    // The three branches cannot overlap: short repeats of any month; solar events of solarMonth
    // without a short repeat; lunar events without a short repeat. "(is_daily=0 OR ?)" drops daily
    // events when `daily` is false.
    std::string sql = cols + shortRepeat + " AND (is_daily=0 OR ?) UNION ALL " + cols +
                      "lunar=0 AND month=? AND NOT " + shortRepeat + " UNION ALL " + cols + "lunar=1 AND NOT " +
                      shortRepeat;
    if (lunarMonths) {
        // The leading 0 keeps the list valid for an empty vector; month m binds m and -m, so [3]
        // gives "month IN (0,?,?)" bound to 3 and -3.
        sql += " AND month IN (0";
        for (size_t i = 0; i < lunarMonths->size(); ++i) sql += ",?,?";
        sql += ")";
    }
    auto s = c_.prepare(sql);
    // Binds follow placeholder order across the branches: user and daily, user and solarMonth,
    // user, then the lunar months.
    s.bind(userId).bind(daily).bind(userId).bind(solarMonth).bind(userId);
    if (lunarMonths)
        for (int m : *lunarMonths) s.bind(m).bind(-m);
    std::vector<EventRow> rows;
    while (s.step()) rows.push_back(readEventRow(s));
    return rows;
}

int64_t EventStore::dataVersion(int64_t userId) {
    // Gives 0 on SQLite, and also for a user with no version row.
    if (!c_.postgres()) return 0;
    auto s = c_.prepare("SELECT version FROM data_versions WHERE user_id=?");
    s.bind(userId);
    return s.step() ? s.i64(0) : 0;
}

// On PostgreSQL a single upsert inserts version 1 or adds one, and the returned number is kept in
// written_; on SQLite nothing happens and written_ stays as it was.
void EventStore::bumpVersion(int64_t userId) {
    if (!c_.postgres()) return;
    auto s = c_.prepare("INSERT INTO data_versions(user_id, version) VALUES(?, 1) "
                        "ON CONFLICT(user_id) DO UPDATE SET version=data_versions.version+1 RETURNING version");
    s.bind(userId);
    written_ = s.step() ? std::optional<uint64_t>(uint64_t(s.i64(0))) : std::nullopt;
    s.exec();
}

} // namespace mirelune
