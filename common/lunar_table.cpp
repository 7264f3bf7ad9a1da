/*
 * Maps lunar months to solar days through a table built once at compile time from the rows in
 * lunar_months.inc. buildTable turns each row's solar start date into a Julian day number and
 * records where each lunar year's months begin. findMonth searches one year's slice of that table,
 * and fromJulianDay binary-searches the whole table by start day. dayInYear builds on findMonth,
 * falling back from a missing leap month to the ordinary month and clamping the day to the month's
 * length.
 */
#include "lunar_table.h"

#include <algorithm>
#include <array>

namespace lunar_table {
namespace {

// One month as listed in the data. Month is negative for a leap month,
// solarYear/solarMonth/solarDay give its first day, and days is its length.
struct Row {
    short year;
    signed char month;
    short solarYear;
    signed char solarMonth;
    signed char solarDay;
    signed char days;
};

// The rows must be in date order: buildTable indexes years by row order, and fromJulianDay
// binary-searches the start days.
constexpr Row kRows[] = {
#include "lunar_months.inc"
};
constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

// Example: 2000-01-01 gives a=1, yy=6799, mm=10, so 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
// 2451545.
constexpr int julianDay(int y, int m, int d)
{
    // Gregorian calendar to Julian day number (Fliegel & Van Flandern).
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Month {
    int year;
    int month;
    int firstDay;
    int days;
};

struct Table {
    std::array<Month, kRowCount> months{};
    // The extra last slot holds kRowCount, so the year after kLastYear also has an end index.
    std::array<int, kLastYear - kFirstYear + 2> yearStart{}; // index of each year's first month
};

constexpr Table buildTable()
{
    Table t;
    int year = kFirstYear - 1;
    for (int i = 0; i < kRowCount; ++i) {
        const Row &r = kRows[i];
        t.months[i] = {r.year, r.month, julianDay(r.solarYear, r.solarMonth, r.solarDay), r.days};
        // Every year up to this row's year gets index i, so a year with no rows of its own gets an
        // empty range.
        while (year < r.year)
            t.yearStart[++year - kFirstYear] = i;
    }
    t.yearStart[kLastYear - kFirstYear + 1] = kRowCount;
    return t;
}

constexpr Table kTable = buildTable();

} // namespace

std::optional<MonthInfo> findMonth(int lunarYear, int month)
{
    if (lunarYear < kFirstYear || lunarYear > kLastYear || month == 0 || month < -12 || month > 12)
        return std::nullopt;
    // A year's months occupy [begin, end), and the next year's start marks the end.
    const int begin = kTable.yearStart[lunarYear - kFirstYear];
    const int end = kTable.yearStart[lunarYear - kFirstYear + 1];
    for (int i = begin; i < end; ++i) {
        if (kTable.months[i].month == month)
            return MonthInfo{kTable.months[i].firstDay, kTable.months[i].days};
    }
    return std::nullopt;
}

std::optional<LunarDate> fromJulianDay(int jd)
{
    const auto &m = kTable.months;
    if (jd < m.front().firstDay || jd >= m.back().firstDay + m.back().days)
        return std::nullopt;
    // Finds the first month that starts after jd, and the step back lands on the month holding jd.
    // With months starting at 100 and 130, jd 129 gives day 129-100+1 = 30. The range check above
    // keeps the iterator off begin().
    auto it = std::upper_bound(m.begin(), m.end(), jd, [](int day, const Month &x) { return day < x.firstDay; });
    --it;
    return LunarDate{it->year, it->month, jd - it->firstDay + 1};
}

std::optional<KeptDay> dayInYear(int lunarYear, int month, int day)
{
    if (day < 1 || day > 30)
        return std::nullopt;
    int kept = month;
    auto info = findMonth(lunarYear, month);
    // Example: month -4 in a year without leap month 4 is kept in month 4, and day 30 there
    // becomes day 29 if that month has 29 days, with exact false.
    if (!info && month < 0) {
        kept = -month;
        info = findMonth(lunarYear, kept);
    }
    if (!info)
        return std::nullopt;
    const int keptDay = std::min(day, info->days);
    return KeptDay{info->firstDayJulian + keptDay - 1, kept, keptDay, kept == month && keptDay == day};
}

} // namespace lunar_table
