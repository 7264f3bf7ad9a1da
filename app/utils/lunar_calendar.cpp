/*
 * Turns lunar dates into solar QDates in three tiers. The built-in month table covers lunar years
 * 1900–2100, ICU's Chinese calendar covers years outside them, and a rough month-plus-one estimate
 * is used when both refuse. getCorrectDateForWeekday chooses lunar, then solar, then the stored
 * date from an EventDate. Numbers too large for int skip the converters and go straight to the
 * estimate.
 */
#include "lunar_calendar.h"

#include "calendar_math.h"
#include "lunar_table.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <limits>
#include <memory>

namespace {

bool fitsInt(qint64 v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// ICU's Chinese calendar counts years from 2637 BCE.
constexpr int kChineseEraOffset = 2637;

} // namespace

QDate LunarCalendar::lunarToSolar(int lunarYear, int lunarMonth, int lunarDay)
{
    if (auto date = convert(lunarYear, lunarMonth, lunarDay))
        return *date;
    return fallbackLunarToSolar(lunarYear, lunarMonth, lunarDay);
}

std::optional<QDate> LunarCalendar::convert(int lunarYear, int lunarMonth, int lunarDay)
{
    // The bounds check comes first, so neither the table nor ICU ever sees month 0, a month beyond
    // ±12, or a day outside 1–30.
    if (lunarMonth == 0 || lunarMonth < -12 || lunarMonth > 12 || lunarDay < 1 || lunarDay > 30)
        return std::nullopt;
    if (lunarYear >= lunar_table::kFirstYear && lunarYear <= lunar_table::kLastYear) {
        const auto month = lunar_table::findMonth(lunarYear, lunarMonth);
        if (!month || lunarDay > month->days)
            return std::nullopt;
        // The month's first Julian day plus day − 1: day 1 is the first day itself, and day 30 is
        // 29 days later.
        return QDate::fromJulianDay(month->firstDayJulian + lunarDay - 1);
    }
    return convertWithIcu(lunarYear, lunarMonth, lunarDay);
}

std::optional<QDate> LunarCalendar::convertWithIcu(int lunarYear, int lunarMonth, int lunarDay)
{
    // ICU's own arithmetic overflows long before these years matter to anyone.
    if (lunarYear < -1'000'000 || lunarYear > 1'000'000)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Each call builds its own calendar, owned by the unique_ptr. createInstance adopts the zone
    // it is given, so the shared GMT zone is cloned first.
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status) || !cal)
        return std::nullopt;
    const int extendedYear = lunarYear + kChineseEraOffset;
    // ICU months are zero-based, and a leap month is flagged separately: −6 becomes month 5 with
    // leap 1.
    const int month = (lunarMonth < 0 ? -lunarMonth : lunarMonth) - 1;
    const int leap = lunarMonth < 0 ? 1 : 0;
    cal->setLenient(false);
    // clear() drops the current-time fields, so only the four fields set below decide the date.
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, extendedYear);
    cal->set(UCAL_MONTH, month);
    cal->set(UCAL_IS_LEAP_MONTH, leap);
    cal->set(UCAL_DATE, lunarDay);
    const int julianDay = cal->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Non-lenient mode still moves a leap month the year lacks to the next month: read back.
    const bool same = cal->get(UCAL_EXTENDED_YEAR, status) == extendedYear && cal->get(UCAL_MONTH, status) == month
        && cal->get(UCAL_IS_LEAP_MONTH, status) == leap && cal->get(UCAL_DATE, status) == lunarDay;
    // A result that comes back as a different year, month, leap flag or day counts as nonexistent
    // rather than as a shifted date.
    if (U_FAILURE(status) || !same)
        return std::nullopt;
    return QDate::fromJulianDay(julianDay);
}

QDate LunarCalendar::fallbackLunarToSolar(qint64 y, qint64 m, qint64 d)
{
    // Past ±2^40, the estimate returns an invalid date at once.
    constexpr qint64 kFar = qint64(1) << 40; // beyond any year QDate holds; keeps y + 1 from overflowing
    if (y <= -kFar || y >= kFar || m <= -kFar || m >= kFar)
        return {};
    // For example, y 2024, m 12 gives m1 13, so month 1 of 2025. For m 10, m1 is 11 and the year
    // stays 2024. A leap month −4 gives month −3.
    const qint64 m1 = m <= 12 ? m + 1 : m - 11;
    qint64 month = m1;
    qint64 year = y;
    if (m1 > 12) {
        month = m1 - 12;
        year = y + 1;
    }
    // A month above 12 lands here: m 13 gives m1 = 2, so month 2 of y + 1.
    if (m >= 10 && month <= 3)
        year = y + 1;
    const QDate date = rolledDate(year, month, d);
    if (date.isValid())
        return date;
    // When the estimated day is not valid, the estimate asks rolledDate for day 0 of the following
    // month instead.
    return rolledDate(year, month + 1, 0);
}

QDate LunarCalendar::getCorrectDateForWeekday(const EventDate &event)
{
    if (event.lunarYear && event.lunarMonth && event.lunarDay) {
        const qint64 y = *event.lunarYear, m = *event.lunarMonth, d = *event.lunarDay;
        // The converters take int. Values past that range keep their full 64 bits and go only to
        // the estimate.
        if (fitsInt(y) && fitsInt(m) && fitsInt(d))
            return lunarToSolar(int(y), int(m), int(d));
        // Numbers no converter knows; the estimate still gives a date where it can.
        return fallbackLunarToSolar(y, m, d);
    }
    if (event.solarYear && event.solarMonth && event.solarDay)
        return rolledDate(*event.solarYear, *event.solarMonth, *event.solarDay);
    // The stored solarDate is returned as is. It may be a null QDate when the record left it
    // default.
    return event.solarDate;
}
