#pragma once
// Everything known about one event: its date with weekday, four time counters, its reminders,
// its custom entries and the delivery records of its reminders. Every row copies its text.
#include "mirelune_export.h"
#include "event.h"
#include "load_state.h"
#include "reminder_record.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One row of the detail's cards: the label (with its "：") and the value; copyText is what a tap
// puts on the clipboard.
class MIRELUNE_EXPORT DetailRow
{
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString copyText MEMBER copyText CONSTANT)

public:
    QString label;
    QString value;
    QString copyText;
};

// One delivery record as the record section draws it.
class MIRELUNE_EXPORT ReminderRecordRow
{
    Q_GADGET
    Q_PROPERTY(ReminderRecord record MEMBER record CONSTANT)
    Q_PROPERTY(QString headline MEMBER headline CONSTANT)
    Q_PROPERTY(QString statusText MEMBER statusText CONSTANT)
    Q_PROPERTY(QColor statusColor MEMBER statusColor CONSTANT)
    Q_PROPERTY(QColor statusBackground MEMBER statusBackground CONSTANT)
    Q_PROPERTY(QString typeIcon MEMBER typeIcon CONSTANT)
    Q_PROPERTY(QColor typeColor MEMBER typeColor CONSTANT)
    Q_PROPERTY(QColor typeBackground MEMBER typeBackground CONSTANT)
    Q_PROPERTY(bool hasDetail MEMBER hasDetail CONSTANT)
    Q_PROPERTY(QString detailText MEMBER detailText CONSTANT)
    Q_PROPERTY(QString footText MEMBER footText CONSTANT)
    Q_PROPERTY(QString orderText MEMBER orderText CONSTANT)

public:
    ReminderRecord record;
    QString headline;
    QString statusText;
    QColor statusColor;
    QColor statusBackground;
    QString typeIcon;
    QColor typeColor;
    QColor typeBackground;
    bool hasDetail = false;
    QString detailText;
    // "提前1天 09:00"; orderText "第1次提醒" when the order is above 0.
    QString footText;
    QString orderText;

    static ReminderRecordRow fromRecord(const ReminderRecord &record);
};

// The texts of the detail screen, as plain functions of the event and the moment.
namespace EventDetailTexts {
// "日" … "六" for the event's real day.
MIRELUNE_EXPORT QString getWeekday(const Event &event);
// The date text, with " · 星期X" when the event has a year.
MIRELUNE_EXPORT QString dateLine(const Event &event);
MIRELUNE_EXPORT QString twoDigits(int n);
// 2025-03-08 09:05:03 in local time.
MIRELUNE_EXPORT QString formatDateTime(const QDateTime &dateTime);
// 2025-03-09 周日（明天）
MIRELUNE_EXPORT QString formatNextReminder(const QDateTime &next, const QDate &today);
MIRELUNE_EXPORT QString calculateDayCount(const Event &event, const QDateTime &now);
MIRELUNE_EXPORT QString calculateWeekCount(const Event &event, const QDateTime &now);
MIRELUNE_EXPORT QString calculateMonthCount(const Event &event, const QDateTime &now);
MIRELUNE_EXPORT QString calculateYearCount(const Event &event, const QDateTime &now);
// The rows of "计时信息": "常规计时" only with daysDisplayText, then year, month, week, day.
MIRELUNE_EXPORT QList<DetailRow> counterRows(const Event &event, const QDateTime &now);
// What the next occurrence of a yearly event with a year marks: "将满 N 周年", or for a birthday
// (category or title with "生日") "N 周岁 · 虚岁 M", 虚岁 counted in lunar years from 1 at birth.
// Empty for other events and before the first anniversary.
MIRELUNE_EXPORT QString ageLine(const Event &event, const QDate &today);
MIRELUNE_EXPORT DetailRow reminderConfigRow(const ReminderConfig &config);
MIRELUNE_EXPORT DetailRow customDataRow(const Json &entry);
} // namespace EventDetailTexts

class MIRELUNE_EXPORT EventDetailScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The event shown: the one handed in, then the fetched copy.
    Q_PROPERTY(Event event READ event WRITE setEvent NOTIFY eventChanged)
    Q_PROPERTY(QString title READ title NOTIFY eventChanged)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY eventChanged)
    Q_PROPERTY(QString repeatText READ repeatText NOTIFY eventChanged)
    // "将满 N 周年" or "N 周岁 · 虚岁 M"; empty hides the row.
    Q_PROPERTY(QString ageLine READ ageLine NOTIFY eventChanged)
    // Empty hides the row.
    Q_PROPERTY(QString description READ description NOTIFY eventChanged)
    Q_PROPERTY(QString nextReminderLine READ nextReminderLine NOTIFY eventChanged)
    Q_PROPERTY(QString createdLine READ createdLine NOTIFY eventChanged)
    Q_PROPERTY(QString updatedLine READ updatedLine NOTIFY eventChanged)
    // DetailRow values.
    Q_PROPERTY(QVariantList counterRows READ counterRows NOTIFY eventChanged)
    Q_PROPERTY(QVariantList reminderRows READ reminderRows NOTIFY eventChanged)
    Q_PROPERTY(QVariantList customRows READ customRows NOTIFY eventChanged)
    // The fresh copy of the event; when it arrives it becomes the event shown.
    Q_PROPERTY(LoadState *eventLoad READ eventLoad CONSTANT)
    // The delivery records; its value is a list of ReminderRecordRow.
    Q_PROPERTY(LoadState *records READ records CONSTANT)
    // "3 条" once loaded with records, else empty.
    Q_PROPERTY(QString recordCountText READ recordCountText NOTIFY recordsChanged)
    Q_PROPERTY(QVariantList recordRows READ recordRows NOTIFY recordsChanged)

public:
    explicit EventDetailScreenState(QObject *parent = nullptr);

    Event event() const { return m_event; }
    void setEvent(const Event &event);
    QString title() const { return m_event.title; }
    QString dateLine() const;
    QString repeatText() const { return m_event.repeatText(); }
    QString ageLine() const;
    QString description() const { return m_event.description; }
    QString nextReminderLine() const;
    QString createdLine() const;
    QString updatedLine() const;
    QVariantList counterRows() const;
    QVariantList reminderRows() const;
    QVariantList customRows() const;
    LoadState *eventLoad() const { return m_eventLoad; }
    LoadState *records() const { return m_records; }
    QString recordCountText() const;
    QVariantList recordRows() const;

    // The screen is shown: the records load and the event fetch start side by side.
    Q_INVOKABLE void start();
    // "刷新" and "重新加载": a new load replaces the one running.
    Q_INVOKABLE void loadRecords();
    Q_INVOKABLE void copyToClipboard(const QString &text);
    // The back control and Esc.
    Q_INVOKABLE void back();

    // Fetches the event again; the answer replaces the event shown, a failure changes nothing.
    void refreshEvent();

Q_SIGNALS:
    void eventChanged();
    void recordsChanged();

private:
    Event m_event;
    LoadState *m_eventLoad;
    LoadState *m_records;
};
