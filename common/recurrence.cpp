/*
 * Computes the Julian day numbers on which a date rule (solar or lunar, one-off or repeating every
 * n days, weeks, months or years) next falls, and turns them into local epoch seconds for
 * reminders. Dates pass between civil dates and Julian day numbers by the integer formulas at the
 * top, and lunar dates go through lunar_table. startJd gives a rule's first occurrence and
 * nextOccurrence picks a stepping method by the repeat kind. nextFireAfter then calls toLocal,
 * nextOccurrence and fromLocal in turn to get the reminder instant. Missing lunar days and 29
 * February are clamped rather than skipped.
 */
#include "recurrence.h"

#include "lunar_table.h"

#include <cctype>
#include <cmath>
#include <ctime>

namespace mirelune::cal {

// January and February count as months 13 and 14 of the previous year, so a leap day ends the
// counted year. For example, 2000-01-01 gives 2451545.
int jdFromCivil(int y, int m, int d) {
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// This is the inverse of jdFromCivil. Tracing 2451545 gives b=67, c=36465, d=99, e=306 and m=10,
// which yields 2000-01-01.
Ymd civilFromJd(int jd) {
    int a = jd + 32044;
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int d = (4 * c + 3) / 1461;
    int e = c - 1461 * d / 4;
    int m = (5 * e + 2) / 153;
    return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : k[m - 1];
}

// Uses the process's local time zone. The result is the local day number plus the seconds since
// local midnight.
LocalTime toLocal(int64_t epoch) {
    time_t t = time_t(epoch);
    struct tm tmv{};
    localtime_r(&t, &tmv);
    return {jdFromCivil(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday),
            tmv.tm_hour * 3600 + tmv.tm_min * 60 + tmv.tm_sec};
}

// tm_isdst of -1 lets mktime decide whether daylight saving applies on that day.
int64_t fromLocal(int jd, int secOfDay) {
    Ymd c = civilFromJd(jd);
    struct tm tmv{};
    tmv.tm_year = c.y - 1900;
    tmv.tm_mon = c.m - 1;
    tmv.tm_mday = c.d;
    tmv.tm_hour = secOfDay / 3600;
    tmv.tm_min = secOfDay / 60 % 60;
    tmv.tm_sec = secOfDay % 60;
    tmv.tm_isdst = -1;
    return int64_t(mktime(&tmv));
}

// This is strict: a day beyond the month's length is rejected, whereas lunarInYear clamps it.
std::optional<int> lunarToJd(int year, int month, int day) {
    auto m = lunar_table::findMonth(year, month);
    if (!m || day < 1 || day > m->days) return std::nullopt;
    return m->firstDayJulian + day - 1;
}

std::optional<int> lunarYearOf(int jd) {
    auto l = lunar_table::fromJulianDay(jd);
    if (!l) return std::nullopt;
    return l->year;
}

// Only exact uppercase names match. Any other string gives nullopt.
std::optional<Repeat> parseRepeat(const std::string &s) {
    if (s == "NONE") return Repeat::None;
    if (s == "DAILY") return Repeat::Daily;
    if (s == "WEEKLY") return Repeat::Weekly;
    if (s == "MONTHLY") return Repeat::Monthly;
    if (s == "YEARLY") return Repeat::Yearly;
    return std::nullopt;
}

// The return after the switch covers values outside the enum.
const char *repeatName(Repeat r) {
    switch (r) {
    case Repeat::None: return "NONE";
    case Repeat::Daily: return "DAILY";
    case Repeat::Weekly: return "WEEKLY";
    case Repeat::Monthly: return "MONTHLY";
    case Repeat::Yearly: return "YEARLY";
    }
    return "NONE";
}

namespace {

// A lunar anniversary in a given lunar year, by the rule the client shows its users.
std::optional<int> lunarInYear(int year, int month, int day) {
    auto kept = lunar_table::dayInYear(year, month, day);
    if (!kept) return std::nullopt;
    return kept->julianDay;
}

// 29 February falls on the 28th in common years; day 31 on the month's last day.
int solarInMonth(int y, int m, int d) { return jdFromCivil(y, m, std::min(d, daysInMonth(y, m))); }

// An interval of zero or less counts as 1.
int step(const DateRule &r) { return r.interval > 1 ? r.interval : 1; }

std::optional<int> nextYearly(const DateRule &r, int fromJd, std::optional<int> start) {
    const int n = step(r);
    // Without a year and without an interval, every year counts, before the anchor too.
    const bool anchored = r.year.has_value() || n > 1;
    if (anchored && !start) return std::nullopt;
    // Anchored rules count intervals from the fixed year when there is one, and from anchorYear
    // otherwise.
    const int baseYear = r.year ? *r.year : r.anchorYear;
    int fromYear;
    if (r.lunar) {
        auto ly = lunarYearOf(fromJd);
        if (!ly) return std::nullopt;
        fromYear = *ly - 1; // the lunar year of a January day may still be the previous one
    } else {
        fromYear = civilFromJd(fromJd).y;
    }
    if (anchored && fromYear < baseYear) fromYear = baseYear;
    // The window of n+3 years holds at least one year of the interval cycle, even after the lunar
    // start one year back. For example, with baseYear 2020 and n=2, the years 2021 and 2023 are
    // skipped.
    for (int y = fromYear; y <= fromYear + n + 2; ++y) {
        if (anchored && (y - baseYear) % n != 0) continue;
        std::optional<int> c = r.lunar ? lunarInYear(y, r.month, r.day) : std::optional<int>(solarInMonth(y, r.month, r.day));
        if (!c) continue;
        // A year whose candidate is before fromJd, such as the earlier lunar year, is passed over.
        if (*c >= fromJd && (!anchored || *c >= *start)) return c;
    }
    return std::nullopt;
}

std::optional<int> nextMonthly(const DateRule &r, int fromJd, int start) {
    const int n = step(r);
    // Occurrences never precede the start, so idx - sIdx and the month ordinal below stay
    // non-negative.
    if (fromJd < start) fromJd = start;
    if (!r.lunar) {
        Ymd s = civilFromJd(start);
        Ymd f = civilFromJd(fromJd);
        // Months are indexed as y*12+m-1. For example, day 31 monthly from January 2024 falls on
        // 29 February 2024 through the clamp in solarInMonth.
        const int sIdx = s.y * 12 + s.m - 1;
        for (int idx = f.y * 12 + f.m - 1; idx <= f.y * 12 + f.m - 1 + n + 1; ++idx) {
            if ((idx - sIdx) % n != 0) continue;
            int c = solarInMonth(idx / 12, idx % 12 + 1, r.day);
            if (c >= fromJd) return c;
        }
        return std::nullopt;
    }
    auto sl = lunar_table::fromJulianDay(start);
    auto fl = lunar_table::fromJulianDay(fromJd);
    if (!sl || !fl) return std::nullopt;
    // Both the start and fromJd are moved back to day 1 of their lunar months, so months are
    // compared by their first days.
    const int startMonth = start - (sl->day - 1);
    int monthStart = fromJd - (fl->day - 1);
    for (int i = 0; i <= n + 1; ++i) {
        auto here = lunar_table::fromJulianDay(monthStart);
        if (!here) return std::nullopt;
        auto info = lunar_table::findMonth(here->year, here->month);
        if (!info) return std::nullopt;
        // Months are 29 or 30 days, so the rounded quotient counts them exactly.
        const long ord = std::lround((monthStart - startMonth) / 29.530588);
        // For example, months of 29, 30 and 30 days give 89/29.53 ≈ 3.01, so ordinal 3.
        if (ord % n == 0) {
            int c = monthStart + std::min(r.day, info->days) - 1;
            if (c >= fromJd) return c;
        }
        // Moves to the next month's first day using this month's length.
        monthStart += info->days;
    }
    return std::nullopt;
}

} // namespace

// A fixed year gives the exact date, or nullopt if that date does not exist. Otherwise the date in
// the anchor year is used, clamped.
std::optional<int> startJd(const DateRule &r) {
    if (r.year) {
        if (r.lunar) return lunarToJd(*r.year, r.month, r.day);
        return jdFromCivil(*r.year, r.month, r.day);
    }
    if (r.lunar) return lunarInYear(r.anchorYear, r.month, r.day);
    return solarInMonth(r.anchorYear, r.month, r.day);
}

int anchorYearFor(bool lunar, int createdJd) {
    // Falls back to the civil year when the creation day lies outside the lunar table.
    if (lunar) return lunarYearOf(createdJd).value_or(civilFromJd(createdJd).y);
    return civilFromJd(createdJd).y;
}

bool validDate(const DateRule &r) {
    if (r.lunar) {
        // Without a year, any lunar month and day in range are accepted because dayInYear maps
        // missing ones.
        if (r.month == 0 || r.month < -12 || r.month > 12 || r.day < 1 || r.day > 30) return false;
        if (r.year) return lunarToJd(*r.year, r.month, r.day).has_value();
        return true;
    }
    if (r.month < 1 || r.month > 12 || r.day < 1) return false;
    if (r.year) return *r.year >= 1900 && *r.year <= 2100 && r.day <= daysInMonth(*r.year, r.month);
    // Without a year, 29 February is allowed since it is clamped in common years. 2001 is a common
    // year, used here only for the other months' lengths.
    return r.day <= (r.month == 2 ? 29 : daysInMonth(2001, r.month));
}

std::optional<int> nextOccurrence(const DateRule &r, int fromJd) {
    auto start = startJd(r);
    switch (r.repeat) {
    case Repeat::None:
        // A one-off with a fixed year fires only on its start. Without a year it recurs every
        // year.
        if (r.year) {
            if (start && *start >= fromJd) return start;
            return std::nullopt;
        }
        return nextYearly(r, fromJd, start);
    case Repeat::Yearly:
        return nextYearly(r, fromJd, start);
    case Repeat::Monthly:
        if (!start) return std::nullopt;
        return nextMonthly(r, fromJd, *start);
    case Repeat::Weekly:
    case Repeat::Daily: {
        if (!start) return std::nullopt;
        const int stride = step(r) * (r.repeat == Repeat::Weekly ? 7 : 1);
        if (*start >= fromJd) return start;
        // This is a ceiling division. For example, start 100, stride 7 and fromJd 110 give k=2,
        // which yields day 114.
        const int k = (fromJd - *start + stride - 1) / stride;
        return *start + k * stride;
    }
    }
    return std::nullopt;
}

// Occurrences are searched from today plus daysAhead, and the reminder fires daysAhead days
// earlier at secOfDay. If that instant has already passed, the next occurrence is tried, so there
// are at most two attempts.
std::optional<int64_t> nextFireAfter(const DateRule &r, int daysAhead, int secOfDay, int64_t t0) {
    const LocalTime now = toLocal(t0);
    auto occ = nextOccurrence(r, now.jd + daysAhead);
    for (int i = 0; occ && i < 2; ++i) {
        const int64_t fire = fromLocal(*occ - daysAhead, secOfDay);
        if (fire > t0) return fire;
        occ = nextOccurrence(r, *occ + 1);
    }
    return std::nullopt;
}

// Accepts exactly "HH:MM" with two-digit fields and returns seconds since midnight, or -1 on any
// other input. For example, "07:30" gives 27000.
int parseTimeOfDay(const std::string &t) {
    if (t.size() != 5 || t[2] != ':' || !isdigit((unsigned char)t[0]) || !isdigit((unsigned char)t[1]) ||
        !isdigit((unsigned char)t[3]) || !isdigit((unsigned char)t[4]))
        return -1;
    int h = (t[0] - '0') * 10 + t[1] - '0', m = (t[3] - '0') * 10 + t[4] - '0';
    if (h > 23 || m > 59) return -1;
    return h * 3600 + m * 60;
}

} // namespace mirelune::cal
