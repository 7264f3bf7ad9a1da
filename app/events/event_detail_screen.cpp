/*
 * Backs the event detail screen. EventDetailScreenState holds the event it was given, and start
 * launches two LoadState loads: the event's reminder records, and a fresh copy of the event that
 * replaces the held one on success. The screen's lines and row lists are recomputed on each read
 * from the held event and the clock. The free functions in EventDetailTexts turn the event into
 * date, age, counter, reminder and custom-data texts. Records are mapped to display rows once, as
 * they arrive.
 */
#include "event_detail_screen.h"

#include "api_service.h"
#include "clock.h"
#include "console.h"
#include "date_formatter.h"
#include "failure.h"
#include "lunar_calendar.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Milliseconds per day; spans are divided by it, so whole days truncate.
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

// The event's real day at local midnight, whether it has passed, and the whole days between.
struct Span {
    QDate date;
    bool passed;
    qint64 days;
};

// Counters of a date that does not exist.
const QString kInvalidDate = QStringLiteral("日期无效");

Span spanOf(const Event &event, const QDateTime &now)
{
    const QDate date = LunarCalendar::getCorrectDateForWeekday(event);
    // A QDateTime built from a date and time is local time, so counts run from the start of the
    // event's day.
    const QDateTime midnight(date, QTime(0, 0));
    const bool passed = now > midnight;
    // The span is never negative, and division truncates: 36 hours past midnight is 1 day. Exactly
    // at midnight counts as not passed, with 0 days.
    const qint64 ms = passed ? midnight.msecsTo(now) : now.msecsTo(midnight);
    return {date, passed, ms / kDayMs};
}

QString counterText(bool passed, const QString &number, const QString &unit)
{
    return (passed ? QStringLiteral("已过去 ") : QStringLiteral("还有 ")) + number + unit;
}

QCoro::Task<QVariant> fetchRecordRows(qint64 eventId)
{
    QCoro::Task<QList<ReminderRecord>> request = ApiService::getEventReminderRecords(eventId);
    const QList<ReminderRecord> records = co_await std::move(request);
    QVariantList rows;
    rows.reserve(records.size());
    // Each record becomes a display row here, so recordRows only unwraps the stored list.
    for (const ReminderRecord &record : records)
        rows.append(QVariant::fromValue(ReminderRecordRow::fromRecord(record)));
    co_return rows;
}

QCoro::Task<QVariant> fetchEvent(qint64 id)
{
    QCoro::Task<Event> request = ApiService::getEventById(id);
    const Event event = co_await std::move(request);
    co_return QVariant::fromValue(event);
}

// The lunar year a solar day falls in: the year before until its lunar new year.
std::optional<int> lunarYearOfDay(const QDate &day)
{
    return mirelune::cal::lunarYearOf(int(day.toJulianDay()));
}

QVariantList variantRows(const QList<DetailRow> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const DetailRow &row : rows)
        list.append(QVariant::fromValue(row));
    return list;
}

} // namespace

ReminderRecordRow ReminderRecordRow::fromRecord(const ReminderRecord &record)
{
    ReminderRecordRow row;
    row.record = record;
    row.headline = record.formattedReminderDate() + QStringLiteral(" · ") + record.reminderTypeText;
    row.statusText = record.statusText();
    row.statusColor = record.statusColor();
    // Badges draw their colour at 12% opacity behind the text.
    row.statusBackground = withAlpha(row.statusColor, 0.12);
    row.typeIcon = record.typeIcon();
    row.typeColor = record.typeColor();
    row.typeBackground = withAlpha(row.typeColor, 0.12);
    const QString summary = record.resultSummary.value_or(QString());
    const QString error = record.errorMessage.value_or(QString());
    // The detail block shows for a result summary, a submitted record or an error, and its text
    // prefers them in that order.
    row.hasDetail = !summary.isEmpty() || record.isSubmitted() || !error.isEmpty();
    if (!summary.isEmpty())
        row.detailText = summary;
    else if (record.isSubmitted())
        row.detailText = QStringLiteral("已提交运营商，等待送达回执");
    else
        row.detailText = error;
    row.footText = record.reminderDaysText() + QLatin1Char(' ') + record.reminderTime.value_or(QString());
    // Only a positive order gets a text; a missing or zero order leaves orderText empty.
    if (record.reminderOrder.value_or(0) > 0)
        row.orderText = QStringLiteral("第") + QString::number(*record.reminderOrder) + QStringLiteral("次提醒");
    return row;
}

namespace EventDetailTexts {

QString getWeekday(const Event &event)
{
    static const QString names[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    // dayOfWeek is 1 for Monday to 7 for Sunday. % 7 maps Sunday to 0, matching names, which
    // starts with Sunday.
    return names[LunarCalendar::getCorrectDateForWeekday(event).dayOfWeek() % 7];
}

QString dateLine(const Event &event)
{
    QString text = DateFormatter::formatEventDate(event);
    // The weekday is added only when the event has a year and its lunar date exists; a yearless
    // date has no single weekday.
    if ((event.lunarYear || event.solarYear) && !DateFormatter::lunarDateInvalid(event))
        text += QStringLiteral(" · 星期") + getWeekday(event);
    return text;
}

QString twoDigits(int n)
{
    // Pads 0–9 to two digits; negatives and numbers of 10 and up are left as they are.
    return n < 10 && n >= 0 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString formatDateTime(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day())
        + QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':')
        + twoDigits(t.second());
}

QString formatNextReminder(const QDateTime &next, const QDate &today)
{
    static const QString weekdays[] = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                       QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                       QStringLiteral("周日")};
    const QDate date = next.toLocalTime().date();
    // Counts calendar days between local dates, not 24-hour spans: a reminder at 00:30 tomorrow
    // reads "明天".
    const qint64 n = today.daysTo(date);
    QString relative;
    if (n == 0)
        relative = QStringLiteral("今天");
    else if (n == 1)
        relative = QStringLiteral("明天");
    else if (n >= 2)
        relative = QString::number(n) + QStringLiteral("天后");
    else
        relative = QString::number(-n) + QStringLiteral("天前");
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
        + twoDigits(date.day()) + QLatin1Char(' ') + weekdays[date.dayOfWeek() - 1] + QStringLiteral("（") + relative
        + QStringLiteral("）");
}

QString calculateDayCount(const Event &event, const QDateTime &now)
{
    // A lunar date its year lacks has no day to count from, so each counter shows the same notice.
    if (DateFormatter::lunarDateInvalid(event))
        return kInvalidDate;
    const Span s = spanOf(event, now);
    return counterText(s.passed, QString::number(s.days), QStringLiteral(" 天"));
}

QString calculateWeekCount(const Event &event, const QDateTime &now)
{
    if (DateFormatter::lunarDateInvalid(event))
        return kInvalidDate;
    const Span s = spanOf(event, now);
    // Days over 7 with two decimals: 10 days gives 1.43.
    return counterText(s.passed, fixed2(double(s.days) / 7.0), QStringLiteral(" 周"));
}

QString calculateMonthCount(const Event &event, const QDateTime &now)
{
    if (DateFormatter::lunarDateInvalid(event))
        return kInvalidDate;
    const Span s = spanOf(event, now);
    // Months are taken as 30 days: 45 days gives 1.50.
    return counterText(s.passed, fixed2(double(s.days) / 30.0), QStringLiteral(" 个月"));
}

QString calculateYearCount(const Event &event, const QDateTime &now)
{
    if (DateFormatter::lunarDateInvalid(event))
        return kInvalidDate;
    const Span s = spanOf(event, now);
    const QDate today = now.date();
    // Counts calendar months between the two dates, plus a share of today's month, then divides by
    // 12; the event's day of month plays no part. Passed, event 2020-03-10, today 2024-03-16 in a
    // 31-day month: 48 + 0 + 15/31 ≈ 48.48 months, shown as 4.04. Ahead, today 2024-03-16, event
    // 2024-06-01: 3 + 16/31 ≈ 3.52 months, shown as 0.29.
    const double daysInMonth = today.daysInMonth();
    double months;
    if (s.passed)
        months = (today.year() - s.date.year()) * 12 + (today.month() - s.date.month()) + (today.day() - 1) / daysInMonth;
    else
        months = (s.date.year() - today.year()) * 12 + (s.date.month() - today.month())
            + (daysInMonth - today.day() + 1) / daysInMonth;
    return counterText(s.passed, fixed2(months / 12.0), QStringLiteral(" 年"));
}

QList<DetailRow> counterRows(const Event &event, const QDateTime &now)
{
    QList<DetailRow> rows;
    auto add = [&rows](const QString &label, const QString &value) {
        // The shown value is also the copy text.
        rows.append({label + QStringLiteral("："), value, value});
    };
    // The backend's own count leads the list only when it sent one.
    if (event.daysDisplayText)
        add(QStringLiteral("常规计时"), *event.daysDisplayText);
    add(QStringLiteral("按年计时"), calculateYearCount(event, now));
    add(QStringLiteral("按月计时"), calculateMonthCount(event, now));
    add(QStringLiteral("按周计时"), calculateWeekCount(event, now));
    add(QStringLiteral("按天计时"), calculateDayCount(event, now));
    return rows;
}

QString ageLine(const Event &event, const QDate &today)
{
    namespace cal = mirelune::cal;
    const auto rule = event.dateRule(today);
    // An age shows only for a yearly rule with a start year and a valid today.
    if (!rule || !rule->year || rule->repeat != cal::Repeat::Yearly || !today.isValid())
        return {};
    const auto birthJd = cal::startJd(*rule);
    const auto nextJd = cal::nextOccurrence(*rule, int(today.toJulianDay()));
    if (!birthJd || !nextJd)
        return {};
    const QDate next = QDate::fromJulianDay(*nextJd);
    // A lunar date recurs once a lunar year: count those, not solar ones.
    std::optional<int> nextYear = rule->lunar ? lunarYearOfDay(next) : next.year();
    if (!nextYear)
        return {};
    // Counts the anniversary being approached: a start in lunar 2000 with the next occurrence in
    // lunar 2025 gives 25.
    const int years = *nextYear - *rule->year;
    if (years < 1)
        return {};
    // Only events whose category name or title contains the birthday word get ages; others read as
    // an anniversary count.
    if (!event.categoryName().contains(QStringLiteral("生日")) && !event.title.contains(QStringLiteral("生日")))
        return QStringLiteral("将满 ") + QString::number(years) + QStringLiteral(" 周年");
    const std::optional<int> birthLunarYear = rule->lunar ? *rule->year : lunarYearOfDay(QDate::fromJulianDay(*birthJd));
    const std::optional<int> todayLunarYear = lunarYearOfDay(today);
    if (!birthLunarYear || !todayLunarYear)
        return {};
    // The nominal age is today's lunar year minus the birth lunar year, plus one. A solar birth
    // date is placed in the lunar year of its day, so a birth before the lunar new year belongs to
    // the previous lunar year.
    return QString::number(years) + QStringLiteral(" 周岁 · 虚岁 ") + QString::number(*todayLunarYear - *birthLunarYear + 1);
}

DetailRow reminderConfigRow(const ReminderConfig &config)
{
    DetailRow row;
    row.label = QStringLiteral("提醒") + QString::number(config.reminderOrder.value_or(0)) + QStringLiteral("：");
    const qint64 days = config.reminderDays.value_or(0);
    // Zero days reads as the same day, and a missing count is treated as zero.
    QString value = days == 0 ? QStringLiteral("当天") : QStringLiteral("提前") + QString::number(days) + QStringLiteral("天");
    value += QLatin1Char(' ') + config.reminderTime.value_or(QString()) + QLatin1Char(' ');
    QStringList channels;
    if (config.smsOn())
        channels << QStringLiteral("短信");
    if (config.emailOn())
        channels << QStringLiteral("邮件");
    if (config.voiceOn())
        channels << QStringLiteral("电话");
    if (config.wechatOn())
        channels << QStringLiteral("微信");
    // The channel order is fixed here, not taken from the config. With no channel on, the
    // parentheses are left out.
    if (!channels.isEmpty())
        value += QStringLiteral("（") + channels.join(QStringLiteral("、")) + QStringLiteral("）");
    row.value = value;
    // Trimming drops the trailing space left when no channel is on.
    row.copyText = value.trimmed();
    return row;
}

DetailRow customDataRow(const Json &entry)
{
    DetailRow row;
    row.label = customEntryField(entry, "dataKey") + QStringLiteral("：");
    row.value = customEntryField(entry, "dataValue");
    row.copyText = row.value;
    return row;
}

} // namespace EventDetailTexts

EventDetailScreenState::EventDetailScreenState(QObject *parent)
    : QObject(parent)
    , m_eventLoad(new LoadState(this))
    , m_records(new LoadState(this))
{
    connect(m_records, &LoadState::changed, this, &EventDetailScreenState::recordsChanged);
    // settled fires once a load ends either way. A failure is only logged, and the held event
    // stays.
    connect(m_eventLoad, &LoadState::settled, this, [this] {
        if (m_eventLoad->done())
            setEvent(m_eventLoad->value().value<Event>());
        else // the screen keeps the event it was given
            console(QStringLiteral("Error refreshing event: ") + m_eventLoad->error());
    });
}

void EventDetailScreenState::setEvent(const Event &event)
{
    m_event = event;
    Q_EMIT eventChanged();
}

QString EventDetailScreenState::ageLine() const
{
    return EventDetailTexts::ageLine(m_event, Clock::today());
}

QString EventDetailScreenState::dateLine() const
{
    return EventDetailTexts::dateLine(m_event);
}

QString EventDetailScreenState::nextReminderLine() const
{
    if (!m_event.nextReminderDate)
        return {};
    return QStringLiteral("下次: ") + EventDetailTexts::formatNextReminder(m_event.nextReminderDate->toDateTime(), Clock::today());
}

QString EventDetailScreenState::createdLine() const
{
    if (!m_event.createdAt)
        return {};
    return QStringLiteral("创建时间: ") + EventDetailTexts::formatDateTime(m_event.createdAt->toDateTime());
}

QString EventDetailScreenState::updatedLine() const
{
    if (!m_event.updatedAt)
        return {};
    return QStringLiteral("更新时间: ") + EventDetailTexts::formatDateTime(m_event.updatedAt->toDateTime());
}

QVariantList EventDetailScreenState::counterRows() const
{
    return variantRows(EventDetailTexts::counterRows(m_event, Clock::now()));
}

QVariantList EventDetailScreenState::reminderRows() const
{
    QList<DetailRow> rows;
    if (m_event.reminderConfigs) {
        for (const ReminderConfig &config : *m_event.reminderConfigs)
            rows.append(EventDetailTexts::reminderConfigRow(config));
    }
    return variantRows(rows);
}

QVariantList EventDetailScreenState::customRows() const
{
    QList<DetailRow> rows;
    if (m_event.customDataList) {
        for (const Json &entry : *m_event.customDataList)
            rows.append(EventDetailTexts::customDataRow(entry));
    }
    return variantRows(rows);
}

QString EventDetailScreenState::recordCountText() const
{
    const QVariantList rows = recordRows();
    // No count shows while loading, after a failure or for an empty list.
    if (!m_records->done() || rows.isEmpty())
        return {};
    return QString::number(rows.size()) + QStringLiteral(" 条");
}

QVariantList EventDetailScreenState::recordRows() const
{
    return m_records->done() ? m_records->value().toList() : QVariantList();
}

// Both loads use the id of the event held when start is called, and they run side by side.
void EventDetailScreenState::start()
{
    loadRecords();
    refreshEvent();
}

void EventDetailScreenState::loadRecords()
{
    const qint64 id = m_event.id;
    // The id is captured by value, so a later setEvent does not change the request already made.
    m_records->load([id]() { return fetchRecordRows(id); });
}

void EventDetailScreenState::refreshEvent()
{
    const qint64 id = m_event.id;
    m_eventLoad->load([id]() { return fetchEvent(id); });
}

void EventDetailScreenState::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // The success message is sent even when no clipboard exists.
    Services::messages().show(QStringLiteral("复制成功"), Messages::kSuccess, 2000, true);
}

void EventDetailScreenState::back()
{
    if (Navigator *navigator = Services::navigator())
        navigator->pop();
}
