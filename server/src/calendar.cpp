/*
 * Turns epoch seconds and day numbers (jd) into ISO texts, list sort keys and day-count labels for
 * an event's date rule. The zone set by useTimeZone is the one the C library uses for local time.
 */
#include "calendar.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace mirelune::cal {

void useTimeZone(const std::string &ianaName) {
    setenv("TZ", ianaName.c_str(), 1);
    // tzset makes the C library read the new TZ value at once.
    tzset();
}

std::string isoLocal(int64_t epoch) {
    LocalTime l = toLocal(epoch);
    Ymd c = civilFromJd(l.jd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.y, c.m, c.d, l.secOfDay / 3600,
                  l.secOfDay / 60 % 60, l.secOfDay % 60);
    return buf;
}

std::string isoDate(int jd) {
    Ymd c = civilFromJd(jd);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.y, c.m, c.d);
    return buf;
}

int64_t sortKey(const DateRule &r, int todayJd) {
    if (auto n = nextOccurrence(r, todayJd)) return *n;
    // Example: a one-off starting at jd 2460000 gets 100000000 + 7540000 = 107540000, above any
    // upcoming jd; a rule with no start gets 110000000.
    auto s = startJd(r);
    // Past one-offs: the most recent first, after every upcoming event.
    return kPastSortBase + (10000000 - (s ? *s : 0));
}

std::string daysDisplayText(const DateRule &r, int todayJd) {
    if (auto n = nextOccurrence(r, todayJd)) {
        if (*n == todayJd) return "就是今天";
        return "还有 " + std::to_string(*n - todayJd) + " 天";
    }
    if (auto s = startJd(r)) return "已过去 " + std::to_string(todayJd - *s) + " 天";
    return "日期无效";
}

} // namespace mirelune::cal
