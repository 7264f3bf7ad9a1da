#pragma once
// The one-line date texts of events, with the traditional names of lunar months and days.
#include "mirelune_export.h"
#include "event_date.h"

#include <QDate>
#include <QString>


class MIRELUNE_EXPORT DateFormatter
{
public:
    // "农历 · 正月十五 2025年", "农历 · 闰六月十二 ", "阳历 · 3月8日 " (a date without its year keeps the
    // trailing space), else formatDate of the event's solarDate. A lunar date wins over a solar
    // one; lunar numbers no lunar date has read "农历 · 日期无效".
    static QString formatEventDate(const EventDate &event);
    // The event is dated in the lunar calendar with numbers that name no lunar date the
    // converter covers: month outside ±1…12, day outside 1–30, or a year outside 1900–2100.
    static bool lunarDateInvalid(const EventDate &event);
    // 2025年1月1日: decimal, no leading zeros.
    static QString formatDate(const QDate &date);

    // Traditional names ("正月", "初一"); a negative month is the leap month of that number
    // ("闰六月"); numbers outside the tables are written as digits: 13月, 0日, 32日.
    static QString formatLunarMonth(qint64 month);
    static QString formatLunarDay(qint64 day);
};
