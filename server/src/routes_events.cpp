// Events: the list page, one event, saving and deleting, and the month calendar.
#include "event_json.h"
#include "routes.h"

#include <algorithm>
#include <unordered_map>

namespace mirelune {

using namespace http;

namespace {

// At this many events, create returns no id and the request is answered 400.
constexpr int64_t kMaxEventsPerUser = 20000;

// The id routes accept 1 to 15 digits, so stoll cannot overflow here.
int64_t pathId(const httplib::Request &req) { return std::stoll(req.matches[1].str()); }

// Lunar month numbers (ordinary and leap alike) of the lunar months that overlap [first, last];
// nullopt outside the lunar table, where every lunar event is a candidate.
std::optional<std::vector<int>> lunarMonthsWithin(int first, int last) {
    // Every lunar year the range touches is tried, each month 1 to 12 both as itself and as the
    // leap month -m.
    auto y1 = cal::lunarYearOf(first), y2 = cal::lunarYearOf(last);
    if (!y1 || !y2) return std::nullopt;
    std::vector<int> months;
    for (int y = *y1; y <= *y2; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int month : {m, -m}) {
                // A month that does not exist, such as most negative numbers in a year, has no
                // start and is skipped.
                auto start = cal::lunarToJd(y, month, 1);
                if (!start) continue;
                // A month ends on day 30 if it has one, else on day 29.
                auto end = cal::lunarToJd(y, month, 30);
                if (!end) end = cal::lunarToJd(y, month, 29);
                // A month counts if it starts no later than last and ends no earlier than first;
                // for example, a month from JD 2460020 to 2460049 overlaps a range
                // 2460000..2460030. A leap month is recorded under its plain number, and each
                // number only once.
                if (*start <= last && end && *end >= first && std::find(months.begin(), months.end(), m) == months.end())
                    months.push_back(m);
            }
    return months;
}

struct EventRoutes {
    RouteContext &ctx;
    explicit EventRoutes(RouteContext &c) : ctx(c) {}

    void listPage(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        // page starts at 0; size defaults to 10 and is limited to 1..100.
        const int64_t page = intParam(req, "page", 0, 0, 1000000);
        const int64_t size = intParam(req, "size", 10, 1, 100);
        intParam(req, "userId", 0, 0, INT64_C(999999999999)); // only checked: the owner is the caller
        ListFilter filter;
        filter.daily = boolParam(req, "showDailyData", true);
        if (req.has_param("category") && !req.get_param_value("category").empty())
            filter.category = intParam(req, "category", std::nullopt, 0, 1000);
        filter.search = req.get_param_value("search");
        if (!validUtf8(filter.search)) throw HttpError(400, "参数无效: search");
        if (utf8Length(filter.search) > 100) throw HttpError(400, "搜索内容过长");
        const int todayJd = ctx.today();
        EventStore events(*c);
        auto &cache = ctx.app.listCache();
        // If refreshing the sort keys for today changed any, the user's cached lists are dropped
        // before the lookup.
        if (events.refreshSortKeys(u.id, todayJd)) cache.invalidate(u.id);

        // The key covers the user, today, the daily flag, the category and the search, so a new
        // day or any other filter gives a new entry; for example, "7|2460500|d||walk".
        const std::string key = std::to_string(u.id) + "|" + std::to_string(todayJd) + "|" +
                                (filter.daily ? "d" : "-") + "|" +
                                (filter.category ? std::to_string(*filter.category) : "") + "|" + filter.search;
        // Entries are matched against the user's data version, so any write since they were stored
        // makes them miss.
        const uint64_t version = ctx.app.dataVersion(*c, u.id);
        ListCache::Ids all = cache.find(u.id, key, version);
        if (!all) {
            // Without a search the store filters the ids. With one, the matching runs over a
            // per-user title index that every search shares for that version and day.
            if (filter.search.empty()) {
                all = std::make_shared<const std::vector<int64_t>>(events.listIds(u.id, filter));
            } else {
                // Every search of the user scans the same titles, read once per version.
                ListCache::Titles titles = cache.findTitles(u.id, version, todayJd);
                if (!titles) {
                    auto read = std::make_shared<const TitleIndex>(events.titles(u.id));
                    cache.storeTitles(u.id, version, todayJd, read, read->bytes());
                    titles = read;
                }
                all = std::make_shared<const std::vector<int64_t>>(titles->match(filter));
            }
            cache.store(u.id, key, version, all);
        }
        // Paging slices the cached id list: page 2 with size 10 takes positions 20..29. pages
        // rounds up, so 25 ids give 3 pages.
        const int64_t total = int64_t(all->size());
        std::vector<int64_t> ids;
        for (int64_t i = page * size; i < total && i < (page + 1) * size; ++i) ids.push_back((*all)[size_t(i)]);
        const std::string content = renderedArray(events, u.id, ids, version, todayJd);
        const int64_t pages = (total + size - 1) / size;
        // The reply is assembled as text so the cached, already rendered event strings are spliced
        // in without being parsed again.
        std::string out = "{\"content\":" + content + ",\"page\":" + std::to_string(page) +
                          ",\"size\":" + std::to_string(size) + ",\"totalElements\":" + std::to_string(total) +
                          ",\"totalPages\":" + std::to_string(pages) + ",\"hasNext\":" +
                          (page + 1 < pages ? "true" : "false") + ",\"hasPrevious\":" + (page > 0 ? "true" : "false") + "}";
        res.status = 200;
        res.set_content(out, "application/json; charset=utf-8");
    }

    // The events as a JSON array, from cached entries; each is rendered once per change and day.
    // Those not kept are read together, their rows from `rows` when the caller has them.
    std::string renderedArray(EventStore &events, int64_t userId, const std::vector<int64_t> &ids, uint64_t version,
                              int todayJd, const std::vector<EventRow> *rows = nullptr) {
        auto &cache = ctx.app.listCache();
        // found has one slot per id, null where nothing is kept.
        auto found = cache.findEvents(userId, ids, version, todayJd);
        std::unordered_map<int64_t, const EventRow *> have;
        if (rows)
            for (const auto &e : *rows) have.emplace(e.id, &e);
        std::vector<size_t> at;
        std::vector<EventRow> missing;
        // An uncached event is taken from rows when it is there, else read on its own. An id the
        // store no longer finds stays null and is left out of the output.
        for (size_t i = 0; i < ids.size(); ++i) {
            if (found[i]) continue;
            if (auto h = have.find(ids[i]); h != have.end()) missing.push_back(*h->second);
            else if (auto e = events.find(ids[i], userId)) missing.push_back(std::move(*e));
            else continue;
            // at records, for each entry of missing, its position in ids.
            at.push_back(i);
        }
        // Details for all missing rows come from one call, in the same order as missing.
        const auto details = events.details(missing);
        for (size_t k = 0; k < missing.size(); ++k) {
            found[at[k]] = std::make_shared<const std::string>(
                eventJson(missing[k], details[k], todayJd).dump(-1, ' ', false, Json::error_handler_t::replace));
            cache.storeEvent(userId, ids[at[k]], version, todayJd, found[at[k]]);
        }
        // The output size is reserved up front: two brackets plus each piece and its comma.
        size_t size = 2;
        for (const auto &json : found)
            if (json) size += json->size() + 1;
        std::string out;
        out.reserve(size);
        out += "[";
        for (const auto &json : found) {
            if (!json) continue;
            // A comma goes before every piece after the first; null slots add nothing.
            if (out.size() > 1) out += ",";
            out += *json;
        }
        out += "]";
        return out;
    }

    // Which of the user's events fall on which day of a month; computed from the events that can
    // (by month, or by a repetition shorter than a year), kept per version of the user's events. A
    // month kept before this process changed some events is patched: only those are read again.
    // `rows`, when given, receives the events read.
    ListCache::Month month(Connection &c, int64_t userId, int year, int month, bool daily, uint64_t version,
                           std::vector<EventRow> *rows = nullptr) {
        auto &cache = ctx.app.listCache();
        // For example, "m|2024|5|d" for May 2024 with daily events shown.
        const std::string key = "m|" + std::to_string(year) + "|" + std::to_string(month) + (daily ? "|d" : "|-");
        std::vector<int64_t> changed;
        ListCache::Month kept = cache.findMonth(userId, key, version, changed);
        // A kept month with no recorded changes is returned as it is.
        if (kept && changed.empty()) return kept;
        const int first = cal::jdFromCivil(year, month, 1);
        // first and last are Julian day numbers; for example, a 30-day month starting at 2460432
        // ends at 2460461.
        const int last = first + cal::daysInMonth(year, month) - 1;
        auto out = std::make_shared<MonthOccurrences>();
        std::vector<EventRow> read;
        EventStore store(c);
        if (kept) {
            *out = *kept;
            // Changed ids are sorted and deduplicated so binary_search can strip them from every
            // day. Those the store still finds are read again, and without daily the daily repeats
            // among them are left out.
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
            for (auto &d : out->days)
                std::erase_if(d, [&](int64_t id) { return std::binary_search(changed.begin(), changed.end(), id); });
            for (int64_t id : changed)
                if (auto e = store.find(id, userId); e && (daily || !isDaily(e->rule().repeat, e->interval)))
                    read.push_back(std::move(*e));
        } else {
            // Without a kept month, the store picks candidates by civil month and by the lunar
            // months the range overlaps, or takes all lunar events outside the table.
            read = store.monthCandidates(userId, daily, month, lunarMonthsWithin(first, last));
        }
        for (const auto &e : read) {
            const auto rule = e.rule();
            // Occurrences are walked from first, each search starting the day after the last hit.
            // The slot is offset by one, so day 1 is days[1].
            for (auto o = cal::nextOccurrence(rule, first); o && *o <= last; o = cal::nextOccurrence(rule, *o + 1))
                out->days[size_t(*o - first + 1)].push_back(e.id);
        }
        // rows receives only the events read now, which after a patch are just the changed ones.
        if (rows) *rows = std::move(read);
        // Each day's ids are kept in ascending order.
        for (auto &d : out->days) std::sort(d.begin(), d.end());
        cache.storeMonth(userId, key, version, out);
        return out;
    }

    // One event was written: the caches keep what it did not touch. On PostgreSQL the change is
    // known by the version it committed; without that, everything of the user is recomputed.
    void changed(Connection &c, int64_t userId, int64_t eventId, const EventStore &events) {
        auto &cache = ctx.app.listCache();
        if (!c.postgres()) cache.changed(userId, eventId, std::nullopt);
        else if (auto v = events.writtenVersion()) cache.changed(userId, eventId, *v);
        else cache.invalidate(userId);
    }

    Json rendered(EventStore &events, int64_t id, int64_t userId) {
        auto e = events.find(id, userId);
        if (!e) throw HttpError(404, "事件不存在");
        // The JSON is rendered with today's day number, which eventJson takes as input.
        return eventJson(*e, events.detail(*e), ctx.today());
    }

    void getEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        EventStore events(*c);
        reply(res, 200, rendered(events, pathId(req), u.id));
    }

    void createEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        EventInput in = parseEventInput(bodyObject(req));
        EventStore events(*c);
        // create is given the per-user limit and returns no id once it is reached.
        auto id = events.create(u.id, in, ctx.now(), kMaxEventsPerUser);
        if (!id) throw HttpError(400, "事件数量已达上限");
        // The caches are told of the write first, then the answer is read from the store.
        changed(*c, u.id, *id, events);
        reply(res, 200, rendered(events, *id, u.id));
    }

    void updateEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        EventInput in = parseEventInput(bodyObject(req));
        EventStore events(*c);
        const int64_t id = pathId(req);
        // An id the store does not update for this user is answered 404.
        if (!events.update(id, u.id, in, ctx.now())) throw HttpError(404, "事件不存在");
        changed(*c, u.id, id, events);
        reply(res, 200, rendered(events, id, u.id));
    }

    void deleteEvent(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        EventStore events(*c);
        const int64_t id = pathId(req);
        if (!events.remove(id, u.id)) throw HttpError(404, "事件不存在");
        changed(*c, u.id, id, events);
        replyMessage(res, 200, "删除成功");
    }

    void calendarDays(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        // year is limited to 1900..2100.
        const int year = int(intParam(req, "year", std::nullopt, 1900, 2100));
        const int month = int(intParam(req, "month", std::nullopt, 1, 12));
        const bool daily = boolParam(req, "showDailyData", true);
        auto m = this->month(*c, u.id, year, month, daily, ctx.app.dataVersion(*c, u.id));
        Json days = Json::array();
        // Days 1 to 31 are scanned; slots past the month's length stay empty.
        for (int d = 1; d <= 31; ++d)
            if (!m->days[size_t(d)].empty()) days.push_back(d);
        reply(res, 200, Json{{"year", year}, {"month", month}, {"days", days}});
    }

    void calendarEvents(const httplib::Request &req, httplib::Response &res) {
        auto c = ctx.app.db().acquire();
        Account u = ctx.requireUser(req, *c);
        const int year = int(intParam(req, "year", std::nullopt, 1900, 2100));
        const int month = int(intParam(req, "month", std::nullopt, 1, 12));
        const int day = int(intParam(req, "day", std::nullopt, 1, 31));
        const bool daily = boolParam(req, "showDailyData", true);
        // day is checked against the real month length; for example, 30 for a February is answered
        // 400.
        if (day > cal::daysInMonth(year, month)) throw HttpError(400, "参数无效: day");
        const uint64_t version = ctx.app.dataVersion(*c, u.id);
        const int todayJd = ctx.today();
        auto &cache = ctx.app.listCache();
        // A day's answer is cached whole, under a key such as "d|2024|2|29|d" together with the
        // version and today.
        const std::string key = "d|" + std::to_string(year) + "|" + std::to_string(month) + "|" + std::to_string(day) +
                                (daily ? "|d" : "|-");
        auto out = cache.findAnswer(u.id, key, version, todayJd);
        if (!out) {
            std::vector<EventRow> rows; // the month's candidates, when it is computed now
            // The month supplies the day's ids, and rows passes on any events it read so
            // renderedArray does not fetch them again.
            auto m = this->month(*c, u.id, year, month, daily, version, &rows);
            EventStore events(*c);
            out = std::make_shared<const std::string>(
                renderedArray(events, u.id, m->days[size_t(day)], version, todayJd, &rows));
            cache.storeAnswer(u.id, key, version, todayJd, out);
        }
        res.status = 200;
        res.set_content(*out, "application/json; charset=utf-8");
    }
};

} // namespace

// The id routes capture 1 to 15 digits as matches[1], which pathId reads.
void installEventRoutes(httplib::Server &srv, RouteContext &ctx) {
    auto a = std::make_shared<EventRoutes>(ctx);
    using R = EventRoutes;
    srv.Get("/api/event/getActive/page", RouteContext::bind(a, &R::listPage));
    srv.Get(R"(/api/event/get/([0-9]{1,15}))", RouteContext::bind(a, &R::getEvent));
    srv.Post("/api/event/create", RouteContext::bind(a, &R::createEvent));
    srv.Put(R"(/api/event/update/([0-9]{1,15}))", RouteContext::bind(a, &R::updateEvent));
    srv.Delete(R"(/api/event/delete/([0-9]{1,15}))", RouteContext::bind(a, &R::deleteEvent));
    srv.Get("/api/event/calendar/days", RouteContext::bind(a, &R::calendarDays));
    srv.Get("/api/event/calendar/events", RouteContext::bind(a, &R::calendarEvents));
}

} // namespace mirelune
