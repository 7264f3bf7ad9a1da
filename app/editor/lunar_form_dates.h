#pragma once
// Lunar dates as the event form and its date picker show them: month names with the leap
// month, the months of a lunar year, roll-over, and the line that says on which solar days a
// lunar date falls. Inside the month table's years (1900–2100) only.
#include "mirelune_export.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace LunarFormDates {

struct Numbers {
    int year = 0;
    int month = 1; // negative: the leap month of that number
    int day = 1;
    bool operator==(const Numbers &) const = default;
};

// "六月", "闰六月"; digits for numbers outside the table ("13月").
MIRELUNE_EXPORT QString monthName(int month);
// The months of a lunar year in order, the leap month after its ordinary month
// (2025: 1, 2, 3, 4, 5, 6, -6, 7, ...); empty outside the table.
MIRELUNE_EXPORT QList<int> monthsOf(int lunarYear);
// Days of that month (29 or 30); nullopt when the year lacks it or lies outside the table.
MIRELUNE_EXPORT std::optional<int> monthLength(int lunarYear, int month);
// The solar day of an existing lunar date; nullopt when it does not exist.
MIRELUNE_EXPORT std::optional<QDate> solarDay(int lunarYear, int month, int day);
// The lunar date of a solar day; nullopt outside the table.
MIRELUNE_EXPORT std::optional<Numbers> lunarOf(const QDate &date);
// The lunar date made of these numbers the way a calendar date is: a leap month the year lacks
// becomes its ordinary month, a day past the month's end runs into the next month.
// The numbers unchanged when the year lies outside the table or they name no month at all.
MIRELUNE_EXPORT Numbers rolled(const Numbers &date);

struct Preview {
    QString text;
    bool warning = false; // the date cannot be kept: it does not exist in its year, or lies outside the table
};
// With a year: "公历 2027年2月6日 星期六", or why that date does not exist. Without: the next
// two days it falls on from today, each with a note when that year lacks the date and the
// shared rule moves it (a missing leap month to the ordinary month, a missing 30th to the 29th).
MIRELUNE_EXPORT Preview preview(const Numbers &date, bool hasYear, const QDate &today);

// "2027年2月6日 星期六".
MIRELUNE_EXPORT QString solarText(const QDate &date);

} // namespace LunarFormDates
