#pragma once
// Chinese lunar month table for lunar years 1900-2100, shared by the client and the reference server.
// Built from lunar_months.tsv at compile time; no Qt, no I/O at run time.
#include <optional>

namespace lunar_table {

inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2100;

struct MonthInfo {
    int firstDayJulian; // Julian day number of day 1 of the month
    int days;           // 29 or 30
};

// month 1..12, or -1..-12 for the leap month of that number.
// nullopt when the year is outside the table or the year lacks that month.
std::optional<MonthInfo> findMonth(int lunarYear, int month);

struct LunarDate {
    int year;
    int month; // negative for a leap month
    int day;
};

// The lunar date of a solar day given as a Julian day number; nullopt outside the table.
std::optional<LunarDate> fromJulianDay(int julianDay);

// The day a recurring lunar date is kept on in one lunar year. One rule for the client (what it
// tells the user) and the server (when it reminds):
//   - a leap-month date falls on the ordinary month of that number in years without that leap month;
//   - day 30 falls on day 29 in a month of 29 days.
// month 1..12 or -1..-12 (leap), day 1..30. nullopt when the year is outside the table, or the
// numbers name no lunar date at all (month 0 or beyond 12, day below 1 or above 30).
struct KeptDay {
    int julianDay;
    int month;  // the month it falls in (the ordinary one when the leap month is missing)
    int day;    // the day it falls on (29 when day 30 is missing)
    bool exact; // the date itself exists in that year
};
std::optional<KeptDay> dayInYear(int lunarYear, int month, int day);

} // namespace lunar_table
