#pragma once
// Lunar dates to solar dates, with a rough estimate when the date does not exist.
#include "mirelune_export.h"
#include "event_date.h"

#include <QDate>
#include <optional>


class MIRELUNE_EXPORT LunarCalendar
{
public:
    // The solar day of a lunar date. Never fails: a date the converter refuses gets the
    // estimate of fallbackLunarToSolar. A negative month is the leap month of that number
    // (-4 is the leap fourth month), the form the month table uses.
    static QDate lunarToSolar(int lunarYear, int lunarMonth, int lunarDay);

    // The converter alone: nullopt for a month the year lacks, day below 1 or past the month's end.
    // The month table inside its lunar years 1900–2100, ICU's Chinese calendar outside them.
    static std::optional<QDate> convert(int lunarYear, int lunarMonth, int lunarDay);

    // The event's own date in its stored year: lunar when all three lunar numbers are there,
    // else solar when all three solar numbers are, else its solarDate.
    static QDate getCorrectDateForWeekday(const EventDate &event);

    // The rough estimate alone, for any numbers: solar month = lunar month + 1, the year carried
    // over for the last months; an invalid date past anything QDate holds.
    static QDate fallbackLunarToSolar(qint64 lunarYear, qint64 lunarMonth, qint64 lunarDay);

private:
    static std::optional<QDate> convertWithIcu(int lunarYear, int lunarMonth, int lunarDay);
};
