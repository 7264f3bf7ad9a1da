#pragma once
// The event record, its reminder configurations and the six event categories.
#include "mirelune_export.h"
#include "event_date.h"
#include "iso_date_time.h"
#include "json.h"
#include "json_document.h"
#include "recurrence.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

// A reminder channel; its JSON form is the name in lower case.
enum class ReminderType { sms, email, voice, wechat, app };

MIRELUNE_EXPORT QString reminderTypeName(ReminderType type);
// Case-sensitive; anything that is not one of the five names is app.
MIRELUNE_EXPORT ReminderType reminderTypeFromName(const QString &name);

class MIRELUNE_EXPORT ReminderConfig
{
    Q_GADGET
    Q_PROPERTY(QVariant id READ idValue CONSTANT)
    Q_PROPERTY(QVariant eventId READ eventIdValue CONSTANT)
    Q_PROPERTY(QVariant reminderDays READ reminderDaysValue CONSTANT)
    Q_PROPERTY(QVariant reminderTime READ reminderTimeValue CONSTANT)
    Q_PROPERTY(QVariant reminderOrder READ reminderOrderValue CONSTANT)
    Q_PROPERTY(QString type READ typeName CONSTANT)
    Q_PROPERTY(QVariant sendSms READ sendSmsValue CONSTANT)
    Q_PROPERTY(QVariant sendEmail READ sendEmailValue CONSTANT)
    Q_PROPERTY(QVariant sendVoice READ sendVoiceValue CONSTANT)
    Q_PROPERTY(QVariant sendWechat READ sendWechatValue CONSTANT)
    Q_PROPERTY(bool smsOn READ smsOn CONSTANT)
    Q_PROPERTY(bool emailOn READ emailOn CONSTANT)
    Q_PROPERTY(bool voiceOn READ voiceOn CONSTANT)
    Q_PROPERTY(bool wechatOn READ wechatOn CONSTANT)

public:
    std::optional<qint64> id;
    std::optional<qint64> eventId;
    std::optional<qint64> reminderDays;
    std::optional<QString> reminderTime;
    std::optional<qint64> reminderOrder;
    ReminderType type = ReminderType::app;
    std::optional<qint64> sendSms;
    std::optional<qint64> sendEmail;
    std::optional<qint64> sendVoice;
    std::optional<qint64> sendWechat;

    // Raises Failure (kind Format) when a member has the wrong kind.
    static ReminderConfig fromJson(const JsonValue &json);
    static ReminderConfig fromJson(const Json &json);
    // "id", "eventId", "reminderDays", "reminderTime", "reminderOrder", "type"; no send flags.
    Json toJson() const;

    // When it fires, as the server reads it: days before the occurrence (0 to 365) and the
    // second of that day ("HH:MM", 09:00 when absent); nullopt for one the server refuses.
    struct Firing {
        int daysAhead;
        int secondOfDay;
    };
    std::optional<Firing> firing() const;

    // Only the value 1 switches a channel on.
    bool smsOn() const { return sendSms == 1; }
    bool emailOn() const { return sendEmail == 1; }
    bool voiceOn() const { return sendVoice == 1; }
    bool wechatOn() const { return sendWechat == 1; }

    QString typeName() const { return reminderTypeName(type); }
    QVariant idValue() const;
    QVariant eventIdValue() const;
    QVariant reminderDaysValue() const;
    QVariant reminderTimeValue() const;
    QVariant reminderOrderValue() const;
    QVariant sendSmsValue() const;
    QVariant sendEmailValue() const;
    QVariant sendVoiceValue() const;
    QVariant sendWechatValue() const;

    bool operator==(const ReminderConfig &) const = default;
};

// One row of the category table; ids outside 1–6 (or none) get the uncategorised row, id 0.
class MIRELUNE_EXPORT EventCategory
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QColor lightColor MEMBER lightColor CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)

public:
    int id = 0;
    QString name;
    QColor color;
    QColor lightColor;
    QString icon; // ligature name in the "Material Icons" font
};

// A field of a custom entry ("dataKey", "dataValue") as text: a string as it is, another value as
// JSON, null or absent (or an entry that is no object) as empty.
MIRELUNE_EXPORT QString customEntryField(const Json &entry, const char *key);

// Ids 1–6 to their names.
MIRELUNE_EXPORT const QMap<int, QString> &categoryMap();
// "未分类" when the id is absent or not in categoryMap().
MIRELUNE_EXPORT QString getCategoryName(std::optional<qint64> category);
MIRELUNE_EXPORT const EventCategory &categoryOf(std::optional<qint64> category);
// The six categories in id order (the list filter and the form's drop-down).
MIRELUNE_EXPORT const QList<EventCategory> &eventCategories();
// The repeat rule as the card and the detail screen write it.
MIRELUNE_EXPORT QString repeatTypeText(const std::optional<QString> &repeatType, const std::optional<qint64> &repeatInterval);

class MIRELUNE_EXPORT Event
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QDate solarDate MEMBER solarDate CONSTANT)
    Q_PROPERTY(QVariant category READ categoryValue CONSTANT)
    Q_PROPERTY(QString categoryName READ categoryName CONSTANT)
    Q_PROPERTY(QColor categoryColor READ categoryColor CONSTANT)
    Q_PROPERTY(QColor categoryLightColor READ categoryLightColor CONSTANT)
    Q_PROPERTY(QString categoryIcon READ categoryIcon CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString reminder MEMBER reminder CONSTANT)
    Q_PROPERTY(qint64 daysUntil MEMBER daysUntil CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)
    Q_PROPERTY(QVariant daysDisplayText READ daysDisplayTextValue CONSTANT)
    Q_PROPERTY(QVariant solarYear READ solarYearValue CONSTANT)
    Q_PROPERTY(QVariant solarMonth READ solarMonthValue CONSTANT)
    Q_PROPERTY(QVariant solarDay READ solarDayValue CONSTANT)
    Q_PROPERTY(QVariant lunarYear READ lunarYearValue CONSTANT)
    Q_PROPERTY(QVariant lunarMonth READ lunarMonthValue CONSTANT)
    Q_PROPERTY(QVariant lunarDay READ lunarDayValue CONSTANT)
    Q_PROPERTY(QVariant repeatType READ repeatTypeValue CONSTANT)
    Q_PROPERTY(QVariant repeatInterval READ repeatIntervalValue CONSTANT)
    Q_PROPERTY(QString repeatText READ repeatText CONSTANT)
    Q_PROPERTY(QVariant status READ statusValue CONSTANT)
    Q_PROPERTY(QVariant userId READ userIdValue CONSTANT)
    Q_PROPERTY(QVariant nextReminderDate READ nextReminderDateValue CONSTANT)
    Q_PROPERTY(QVariant createdAt READ createdAtValue CONSTANT)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue CONSTANT)
    Q_PROPERTY(QVariant reminderConfigs READ reminderConfigsValue CONSTANT)
    Q_PROPERTY(QVariant customDataList READ customDataListValue CONSTANT)
    Q_PROPERTY(QString dateText READ dateText CONSTANT)

public:
    qint64 id = 0;
    QString title;
    QDate solarDate;
    std::optional<qint64> category;
    QString description;
    QString reminder;
    qint64 daysUntil = 0;
    QString tag;
    std::optional<QString> daysDisplayText;
    std::optional<qint64> solarYear;
    std::optional<qint64> solarMonth;
    std::optional<qint64> solarDay;
    std::optional<qint64> lunarYear;
    std::optional<qint64> lunarMonth; // a negative number is the leap month of that number
    std::optional<qint64> lunarDay;
    std::optional<QString> repeatType;
    std::optional<qint64> repeatInterval;
    std::optional<QString> status;
    std::optional<qint64> userId;
    std::optional<IsoDateTime> nextReminderDate; // QDateTime by toDateTime()
    std::optional<IsoDateTime> createdAt;
    std::optional<IsoDateTime> updatedAt;
    std::optional<QList<ReminderConfig>> reminderConfigs;
    std::optional<QList<Json>> customDataList; // objects, taken over unchanged

    // Raises Failure (kind Format) when a member has the wrong kind. "now" (Clock's, unless given)
    // decides daysUntil; the events of one page share one moment.
    static Event fromJson(const JsonValue &json, const QDateTime &now);
    // The same from an ordered Json, read through a decoded copy of it.
    static Event fromJson(const Json &json);
    static Event fromJson(const Json &json, const QDateTime &now);
    static Event fromJson(Json &&json, const QDateTime &now);
    // Clock::now() at its current UTC offset: the same local date and moment, but reading
    // its moment again costs no time-zone conversion. For reading many events at once.
    static QDateTime readingMoment();
    // The thirteen keys of the event's date, repeat and reminders; see the .cpp for the order.
    Json toJson() const;

    QString categoryName() const { return getCategoryName(category); }
    QColor categoryColor() const { return categoryOf(category).color; }
    QColor categoryLightColor() const { return categoryOf(category).lightColor; }
    QString categoryIcon() const { return categoryOf(category).icon; }
    QString repeatText() const { return repeatTypeText(repeatType, repeatInterval); }
    QString dateText() const;
    // What a reminder daysAhead days before the event says: "今天是「…」" or "N天后是「…」".
    QString reminderText(int daysAhead) const;
    // The date and repeat rule as the server reads them, for the shared recurrence rules; nullopt
    // when the date keys are missing or name no real date. A date without a year counts its
    // intervals from the day the event was made (today when that is unknown).
    std::optional<mirelune::cal::DateRule> dateRule(const QDate &today) const;
    // The date keys alone, for DateFormatter and LunarCalendar (which take an event this way).
    operator EventDate() const { return {solarYear, solarMonth, solarDay, lunarYear, lunarMonth, lunarDay, solarDate}; }

    QVariant categoryValue() const;
    QVariant daysDisplayTextValue() const;
    QVariant solarYearValue() const;
    QVariant solarMonthValue() const;
    QVariant solarDayValue() const;
    QVariant lunarYearValue() const;
    QVariant lunarMonthValue() const;
    QVariant lunarDayValue() const;
    QVariant repeatTypeValue() const;
    QVariant repeatIntervalValue() const;
    QVariant statusValue() const;
    QVariant userIdValue() const;
    QVariant nextReminderDateValue() const;
    QVariant createdAtValue() const;
    QVariant updatedAtValue() const;
    // null, or a list of ReminderConfig gadgets.
    QVariant reminderConfigsValue() const;
    // null, or a list of maps ("dataKey", "dataValue", ...).
    QVariant customDataListValue() const;

};

// One page of the event list.
class MIRELUNE_EXPORT EventListPage
{
    Q_GADGET
    Q_PROPERTY(QVariantList events READ eventsValue CONSTANT)
    Q_PROPERTY(bool hasNext MEMBER hasNext CONSTANT)
    Q_PROPERTY(qint64 totalElements MEMBER totalElements CONSTANT)

public:
    QList<Event> events;
    bool hasNext = false;
    qint64 totalElements = 0;

    QVariantList eventsValue() const;
};

Q_DECLARE_METATYPE(ReminderConfig)
Q_DECLARE_METATYPE(EventCategory)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(EventListPage)
