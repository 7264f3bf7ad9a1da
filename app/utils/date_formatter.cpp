/*
 * Formats event dates as Chinese display text: lunar months and days by name from fixed tables,
 * with a negative month meaning a leap month, and solar dates as numbered month and day, with the
 * year added when known. A complete lunar pair wins over a solar one, and solarDate is the
 * fallback.
 */
#include "date_formatter.h"

#include "lunar_table.h"


#include <array>

namespace {

constexpr std::array<const char *, 12> kMonthNames = {
    "正月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "冬月", "腊月"};

constexpr std::array<const char *, 31> kDayNames = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十", "卅一"};

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString DateFormatter::formatLunarMonth(qint64 month)
{
    if (month >= 1 && month <= 12)
        return QString::fromUtf8(kMonthNames[size_t(month - 1)]);
    // A negative month is the leap month of its absolute value: -4 gives 闰 followed by the fourth
    // month's name.
    if (month <= -1 && month >= -12)
        return QStringLiteral("闰") + QString::fromUtf8(kMonthNames[size_t(-month - 1)]);
    // Any other value, such as 0 or 13, falls back to the number followed by 月.
    return QString::number(month) + QStringLiteral("月");
}

QString DateFormatter::formatLunarDay(qint64 day)
{
    if (day >= 1 && day <= 31)
        return QString::fromUtf8(kDayNames[size_t(day - 1)]);
    return QString::number(day) + QStringLiteral("日");
}

QString DateFormatter::formatDate(const QDate &date)
{
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) + QStringLiteral("月")
        + QString::number(date.day()) + QStringLiteral("日");
}

bool DateFormatter::lunarDateInvalid(const EventDate &event)
{
    if (!event.lunarMonth || !event.lunarDay)
        return false;
    const qint64 month = *event.lunarMonth;
    const qint64 day = *event.lunarDay;
    // Only a complete lunar month-day pair is checked; day 31 counts as invalid although
    // formatLunarDay names it, and a given year must lie within the lunar table's range.
    return month == 0 || month < -12 || month > 12 || day < 1 || day > 30
        || (event.lunarYear && (*event.lunarYear < lunar_table::kFirstYear || *event.lunarYear > lunar_table::kLastYear));
}

QString DateFormatter::formatEventDate(const EventDate &event)
{
    if (lunarDateInvalid(event))
        return QStringLiteral("农历") + kSeparator + QStringLiteral("日期无效");
    if (event.lunarMonth && event.lunarDay) {
        QString text = QStringLiteral("农历") + kSeparator + formatLunarMonth(*event.lunarMonth)
            + formatLunarDay(*event.lunarDay) + QLatin1Char(' ');
        if (event.lunarYear)
            text += QString::number(*event.lunarYear) + QStringLiteral("年");
        return text;
    }
    if (event.solarMonth && event.solarDay) {
        QString text = QStringLiteral("阳历") + kSeparator + QString::number(*event.solarMonth) + QStringLiteral("月")
            + QString::number(*event.solarDay) + QStringLiteral("日 ");
        if (event.solarYear)
            text += QString::number(*event.solarYear) + QStringLiteral("年");
        return text;
    }
    return formatDate(event.solarDate);
}
