#pragma once
// Dates as Julian day numbers, local wall time, and the recurrence rules of events: when an event
// next falls and when its reminders are due. Shared by the client and the reference server; no Qt.
#include <cstdint>
#include <optional>
#include <string>

namespace mirelune::cal {

struct Ymd {
    int y, m, d;
};

int jdFromCivil(int y, int m, int d);
Ymd civilFromJd(int jd);
bool isLeapYear(int y);
int daysInMonth(int y, int m);

// Wall time in the process's zone (TZ).
struct LocalTime {
    int jd;
    int secOfDay;
};
LocalTime toLocal(int64_t epoch);
int64_t fromLocal(int jd, int secOfDay);

// Lunar date → Julian day, exact: nullopt when the year lacks the month or the day.
std::optional<int> lunarToJd(int year, int month, int day);
// Lunar year that contains the given solar day; nullopt outside the table.
std::optional<int> lunarYearOf(int jd);

enum class Repeat { None, Daily, Weekly, Monthly, Yearly };
std::optional<Repeat> parseRepeat(const std::string &s);
const char *repeatName(Repeat r);

struct DateRule {
    bool lunar = false;
    std::optional<int> year; // absent: the date recurs every year
    int month = 1;           // lunar: negative for a leap month
    int day = 1;
    Repeat repeat = Repeat::None;
    int interval = 0;        // 0 or 1: every period; N: every N periods
    int anchorYear = 2000;   // for dates without a year: the year counting starts from
};

// Dates without a year count their intervals from the (lunar, for lunar dates) year the event was
// made in; createdJd is that day.
int anchorYearFor(bool lunar, int createdJd);

// Whether the date itself exists (leap month in that year, day within the month).
bool validDate(const DateRule &r);
// The day the rule starts from: its own date, or for a date without a year, that date in the
// anchor year. nullopt when that date does not exist.
std::optional<int> startJd(const DateRule &r);
// The first occurrence on or after fromJd, nullopt when there is none (a one-off in the past,
// or beyond the lunar table).
std::optional<int> nextOccurrence(const DateRule &r, int fromJd);
// First instant strictly after t0 at which a reminder `daysAhead` days before an occurrence,
// at `secOfDay` local time, is due.
std::optional<int64_t> nextFireAfter(const DateRule &r, int daysAhead, int secOfDay, int64_t t0);

// A reminder's time of day, "HH:MM", in seconds; -1 when malformed.
int parseTimeOfDay(const std::string &hhmm);
// A reminder is set 0 to this many days before its occurrence.
inline constexpr int kMaxReminderDays = 365;

} // namespace mirelune::cal
