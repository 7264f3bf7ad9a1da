/*
 * Implements the lunar helpers over the month table. lunar_table::findMonth gives a month's length
 * and the Julian day of its first day, so a lunar date maps to a solar one by adding day − 1. A
 * Julian day maps back through lunar_table::fromJulianDay. preview builds on these for the line
 * under the form's date, taking month and day names from DateFormatter.
 */
#include "lunar_form_dates.h"

#include "date_formatter.h"
#include "lunar_table.h"

#include <QStringList>

namespace LunarFormDates {

namespace {

// Indexed by QDate::dayOfWeek() − 1, which runs from 1 for Monday to 7 for Sunday.
const QString kWeekdays[] = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                             QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                             QStringLiteral("星期日")};

QString dayName(int day)
{
    return DateFormatter::formatLunarDay(day);
}

bool inTable(int year)
{
    return year >= lunar_table::kFirstYear && year <= lunar_table::kLastYear;
}

// Why a dated lunar date does not exist, in the user's words.
QString missingReason(const Numbers &d)
{
    const QString year = QStringLiteral("农历%1年").arg(d.year);
    // Only a leap month is reported as absent. An ordinary month the table lacks falls through the
    // length check to the last, generic message.
    if (d.month < 0 && !lunar_table::findMonth(d.year, d.month))
        return year + QStringLiteral("没有") + monthName(d.month);
    // The month exists but is shorter: day 30 in a 29-day month names its real length.
    if (auto length = monthLength(d.year, d.month); length && d.day > *length)
        return year + monthName(d.month) + QStringLiteral("只有%1天").arg(*length);
    return year + QStringLiteral("没有") + monthName(d.month) + dayName(d.day);
}

} // namespace

QString monthName(int month)
{
    return DateFormatter::formatLunarMonth(month);
}

QList<int> monthsOf(int lunarYear)
{
    QList<int> months;
    if (!inTable(lunarYear))
        return months;
    // Each leap month follows its ordinary month directly, found by asking the table for the
    // negative number.
    for (int m = 1; m <= 12; ++m) {
        months.append(m);
        if (lunar_table::findMonth(lunarYear, -m))
            months.append(-m);
    }
    return months;
}

std::optional<int> monthLength(int lunarYear, int month)
{
    if (auto info = lunar_table::findMonth(lunarYear, month))
        return info->days;
    return std::nullopt;
}

std::optional<QDate> solarDay(int lunarYear, int month, int day)
{
    auto info = lunar_table::findMonth(lunarYear, month);
    // Day 0, a negative day or one past the month's length gives nothing rather than running into
    // the next month.
    if (!info || day < 1 || day > info->days)
        return std::nullopt;
    return QDate::fromJulianDay(info->firstDayJulian + day - 1);
}

std::optional<Numbers> lunarOf(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    auto l = lunar_table::fromJulianDay(int(date.toJulianDay()));
    if (!l)
        return std::nullopt;
    return Numbers{l->year, l->month, l->day};
}

Numbers rolled(const Numbers &date)
{
    auto info = lunar_table::findMonth(date.year, date.month);
    // A leap month the year lacks falls back to the ordinary month of that number.
    if (!info && date.month < 0)
        info = lunar_table::findMonth(date.year, -date.month);
    if (!info || date.day < 1)
        return date;
    // Counts from the month's first day, so day 31 of a 30-day month lands on the next month's
    // 1st. A Julian day outside the table returns the numbers unchanged.
    if (auto l = lunar_table::fromJulianDay(info->firstDayJulian + date.day - 1))
        return {l->year, l->month, l->day};
    return date;
}

QString solarText(const QDate &date)
{
    return DateFormatter::formatDate(date) + QLatin1Char(' ') + kWeekdays[date.dayOfWeek() - 1];
}

Preview preview(const Numbers &date, bool hasYear, const QDate &today)
{
    // Numbers no lunar calendar has are caught first, whatever the year: month 0, beyond ±12, or a
    // day outside 1–30.
    if (date.month == 0 || date.month < -12 || date.month > 12 || date.day < 1 || date.day > 30) {
        const QString what = date.day > 30 || date.day < 1 ? QStringLiteral("农历没有%1日").arg(date.day)
                                                           : QStringLiteral("农历没有%1月").arg(date.month);
        return {what + QStringLiteral("，请重新选择日期"), true};
    }
    if (hasYear) {
        if (!inTable(date.year))
            return {QStringLiteral("农历%1年超出换算范围（1900–2100年）").arg(date.year), true};
        if (auto solar = solarDay(date.year, date.month, date.day))
            return {QStringLiteral("公历 ") + solarText(*solar), false};
        return {missingReason(date) + QStringLiteral("，请重新选择日期"), true};
    }

    // Without a year: the next two days it falls on, by the rule the server reminds by.
    const auto now = lunarOf(today);
    if (!now)
        return {QStringLiteral("今天超出农历换算范围（1900–2100年）"), true};
    QStringList lines;
    // Tries up to four lunar years, starting one before today's, and stops once two lines are
    // found.
    for (int y = now->year - 1; y <= now->year + 2 && lines.size() < 2; ++y) {
        const auto kept = lunar_table::dayInYear(y, date.month, date.day);
        // Days that lie before today are skipped, as is a year where the shared rule yields no
        // day. kept->exact is false when the rule moved the date, which adds the note below.
        if (!kept || kept->julianDay < today.toJulianDay())
            continue;
        QString line = QStringLiteral("公历 ") + solarText(QDate::fromJulianDay(kept->julianDay));
        if (!kept->exact) {
            const Numbers wanted{y, date.month, date.day};
            line += QStringLiteral("（%1，按%2%3）").arg(missingReason(wanted), monthName(kept->month), dayName(kept->day));
        }
        lines.append(line);
    }
    if (lines.isEmpty())
        return {QStringLiteral("超出农历换算范围（1900–2100年）"), true};
    return {lines.join(QLatin1Char('\n')), false};
}

} // namespace LunarFormDates
