#include "ics_export.h"

#include "api_service.h"
#include "auth_service.h"
#include "clock.h"
#include "console.h"
#include "failure.h"
#include "recurrence.h"
#include "services.h"

#include <QSaveFile>
#include <QUrl>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace {

namespace cal = mirelune::cal;

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

icaltimetype icalDate(int jd)
{
    const cal::Ymd c = cal::civilFromJd(jd);
    icaltimetype d = icaltime_null_date();
    d.year = c.y;
    d.month = c.m;
    d.day = c.d;
    return d;
}

int step(const cal::DateRule &r)
{
    return r.interval > 1 ? r.interval : 1;
}

// A solar day past the month's shortest length falls on the month's last day when the month is
// shorter (the server's rule): the last of the days from 28 up to it.
QString lastDayOfUpTo(int day)
{
    QStringList days;
    for (int d = 28; d <= day; ++d)
        days << QString::number(d);
    return QStringLiteral(";BYMONTHDAY=%1;BYSETPOS=-1").arg(days.join(u','));
}

// The RRULE of a solar repeat; empty for a one-off.
QString solarRule(const cal::DateRule &r)
{
    const QString interval = step(r) > 1 ? QStringLiteral(";INTERVAL=%1").arg(step(r)) : QString();
    switch (r.repeat) {
    case cal::Repeat::Daily:
        return QStringLiteral("FREQ=DAILY") + interval;
    case cal::Repeat::Weekly:
        return QStringLiteral("FREQ=WEEKLY") + interval;
    case cal::Repeat::Monthly:
        return QStringLiteral("FREQ=MONTHLY") + interval + (r.day > 28 ? lastDayOfUpTo(r.day) : QString());
    case cal::Repeat::None:
        if (r.year)
            return {};
        [[fallthrough]]; // a date without a year comes back every year
    case cal::Repeat::Yearly:
        if (r.month == 2 && r.day == 29)
            return QStringLiteral("FREQ=YEARLY") + interval + QStringLiteral(";BYMONTH=2") + lastDayOfUpTo(29);
        return QStringLiteral("FREQ=YEARLY") + interval;
    }
    return {};
}

// RFC 7529: the Chinese calendar's months, "5L" for the leap fifth; a date a year lacks falls on
// the day before it (the ordinary month for a missing leap month, day 29 for a missing day 30).
QString chineseRule(const cal::DateRule &r)
{
    const QString interval = step(r) > 1 ? QStringLiteral(";INTERVAL=%1").arg(step(r)) : QString();
    if (r.repeat == cal::Repeat::Monthly)
        return QStringLiteral("RSCALE=CHINESE;FREQ=MONTHLY%1;BYMONTHDAY=%2;SKIP=BACKWARD").arg(interval).arg(r.day);
    const QString month = r.month < 0 ? QStringLiteral("%1L").arg(-r.month) : QString::number(r.month);
    return QStringLiteral("RSCALE=CHINESE;FREQ=YEARLY%1;BYMONTH=%2;BYMONTHDAY=%3;SKIP=BACKWARD")
        .arg(interval, month)
        .arg(r.day);
}

void addRule(icalcomponent *event, const QString &rule)
{
    const icalrecurrencetype recur = icalrecurrencetype_from_string(utf8(rule).constData());
    if (recur.freq == ICAL_NO_RECURRENCE)
        throw Failure(QStringLiteral("无法写出重复规则: ") + rule);
    icalcomponent_add_property(event, icalproperty_new_rrule(recur));
}

void addDate(icalcomponent *event, int jd)
{
    icaldatetimeperiodtype when;
    when.time = icalDate(jd);
    when.period = icalperiodtype_null_period();
    icalcomponent_add_property(event, icalproperty_new_rdate(when));
}

QString descriptionOf(const Event &e)
{
    QStringList lines;
    if (!e.description.trimmed().isEmpty())
        lines << e.description;
    if (e.customDataList) {
        for (const Json &entry : *e.customDataList) {
            const QString key = customEntryField(entry, "dataKey"), value = customEntryField(entry, "dataValue");
            if (!key.isEmpty() || !value.isEmpty())
                lines << key + QStringLiteral("：") + value;
        }
    }
    return lines.join(u'\n');
}

void addAlarms(icalcomponent *event, const Event &e)
{
    if (!e.reminderConfigs)
        return;
    for (const ReminderConfig &c : *e.reminderConfigs) {
        const auto firing = c.firing();
        if (!firing)
            continue; // the server never sends it either
        const int days = firing->daysAhead;
        icalcomponent *alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(utf8(e.reminderText(days)).constData()));
        // From the start of the all-day event: that many days before, at that time of day.
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(firing->secondOfDay - days * 86400);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(event, alarm);
    }
}

// The dates of the event's VEVENT: its DTSTART, and its RRULE or RDATEs. False when the event
// falls on no day at all.
bool addDates(icalcomponent *event, const cal::DateRule &r, const IcsOptions &o)
{
    const int windowStart = cal::jdFromCivil(o.today.year(), 1, 1);
    const int windowEnd = cal::jdFromCivil(o.today.year() + o.years, 1, 1);
    const bool expand = r.lunar && (r.repeat == cal::Repeat::Yearly || r.repeat == cal::Repeat::Monthly
                                    || (r.repeat == cal::Repeat::None && !r.year));
    // Dates with a year start on that date; those without, on their first day this year or after.
    std::optional<int> first = r.year ? cal::startJd(r) : cal::nextOccurrence(r, windowStart);
    if (expand) {
        std::vector<int> days;
        for (auto d = cal::nextOccurrence(r, windowStart); d && *d < windowEnd; d = cal::nextOccurrence(r, *d + 1))
            days.push_back(*d);
        if (!days.empty())
            first = days.front();
        else
            first = cal::nextOccurrence(r, windowStart);
        if (!first)
            return false;
        icalcomponent_add_property(event, icalproperty_new_dtstart(icalDate(*first)));
        if (o.rscale) {
            addRule(event, chineseRule(r));
        } else {
            for (size_t i = 1; i < days.size(); ++i)
                addDate(event, days[i]);
        }
        return true;
    }
    if (!first)
        first = cal::startJd(r);
    if (!first)
        return false;
    icalcomponent_add_property(event, icalproperty_new_dtstart(icalDate(*first)));
    // Lunar weekly and daily repeats step in solar days from their first day, like solar ones.
    const QString rule = solarRule(r);
    if (!rule.isEmpty())
        addRule(event, rule);
    return true;
}

QString uidHost(const QString &origin)
{
    const QUrl url(origin);
    if (url.host().isEmpty())
        return QStringLiteral("mirelune.invalid");
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

} // namespace

QByteArray icsCalendar(const QList<Event> &events, const IcsOptions &options, int *written)
{
    int count = 0;
    IcsOptions o = options;
    o.years = qBound(1, o.years, kIcsMaxYears);
    if (!o.today.isValid())
        o.today = Clock::today();
    const QDateTime stamp = o.stamp.isValid() ? o.stamp : Clock::now().toUTC();

    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Mirelune//Mirelune//ZH"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const QByteArray host = utf8(uidHost(o.origin));
    const icaltimetype dtstamp = icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());

    for (const Event &e : events) {
        const auto rule = e.dateRule(o.today);
        if (!rule)
            continue;
        Component event(icalcomponent_new_vevent());
        icalcomponent_add_property(event.get(),
                                   icalproperty_new_uid(QByteArray("event-" + QByteArray::number(e.id) + "@" + host).constData()));
        icalcomponent_add_property(event.get(), icalproperty_new_dtstamp(dtstamp));
        if (!addDates(event.get(), *rule, o))
            continue;
        icalcomponent_add_property(event.get(), icalproperty_new_summary(utf8(e.title).constData()));
        const QString description = descriptionOf(e);
        if (!description.isEmpty())
            icalcomponent_add_property(event.get(), icalproperty_new_description(utf8(description).constData()));
        icalcomponent_add_property(event.get(), icalproperty_new_categories(utf8(e.categoryName()).constData()));
        addAlarms(event.get(), e);
        icalcomponent_add_component(calendar.get(), event.release());
        ++count;
    }
    if (written)
        *written = count;
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    if (!text)
        throw Failure(QStringLiteral("生成日历文件失败"));
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

int writeIcsFile(const QString &fileName, const QList<Event> &events, const IcsOptions &options)
{
    int written = 0;
    const QByteArray text = icsCalendar(events, options, &written);
    // Written beside the target and renamed over it: a failed write leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Failure(QStringLiteral("无法写入文件 %1: %2").arg(fileName, file.errorString()));
    console(QStringLiteral("日历文件已写出: %1 个事件").arg(written));
    return written;
}

QCoro::Task<int> exportIcsFile(QString fileName, IcsOptions options)
{
    if (!Services::auth().isLoggedIn())
        throw Failure(QStringLiteral("未登录，请先登录"));
    if (options.origin.isEmpty())
        options.origin = Services::auth().baseUrl();
    const QList<Event> events = co_await ApiService::getAllActiveEvents();
    co_return writeIcsFile(fileName, events, options);
}
