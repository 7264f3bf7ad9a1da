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

} // namespace lunar_table
