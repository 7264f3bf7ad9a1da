/*
 * Declares the ReminderRecord value type that is read from and written to the server's JSON, with
 * read-only properties for QML to bind to. Plain members are exposed directly. Optional ones go
 * through the *Value accessors, so an absent value reaches QML as null. The derived properties
 * compute their text and colour from status, reminderType, reminderDays and reminderDate each time
 * they are read.
 */
#pragma once
// One delivery record of a reminder, with the texts, colours and icons the detail screen shows.
#include "mirelune_export.h"
#include "json.h"
#include "json_document.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

class MIRELUNE_EXPORT ReminderRecord
{
    // A gadget, so records are copied by value; every property is CONSTANT, so QML never re-reads
    // one after a member changes, and a changed record has to be handed over as a new value.
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(qint64 eventId MEMBER eventId CONSTANT)
    Q_PROPERTY(QString eventTitle MEMBER eventTitle CONSTANT)
    Q_PROPERTY(QString reminderDate MEMBER reminderDate CONSTANT)
    Q_PROPERTY(QString reminderType MEMBER reminderType CONSTANT)
    Q_PROPERTY(QString reminderTypeText MEMBER reminderTypeText CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QVariant reminderConfigId READ reminderConfigIdValue CONSTANT)
    Q_PROPERTY(QVariant reminderDays READ reminderDaysValue CONSTANT)
    Q_PROPERTY(QVariant reminderTime READ reminderTimeValue CONSTANT)
    Q_PROPERTY(QVariant reminderOrder READ reminderOrderValue CONSTANT)
    Q_PROPERTY(QVariant smsResult READ smsResultValue CONSTANT)
    Q_PROPERTY(QVariant voiceResult READ voiceResultValue CONSTANT)
    Q_PROPERTY(QVariant emailResult READ emailResultValue CONSTANT)
    Q_PROPERTY(QVariant wechatResult READ wechatResultValue CONSTANT)
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue CONSTANT)
    Q_PROPERTY(QVariant resultSummary READ resultSummaryValue CONSTANT)
    Q_PROPERTY(QVariant createdAt READ createdAtValue CONSTANT)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue CONSTANT)
    Q_PROPERTY(bool isSent READ isSent CONSTANT)
    Q_PROPERTY(bool isSubmitted READ isSubmitted CONSTANT)
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    Q_PROPERTY(QColor statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QString typeIcon READ typeIcon CONSTANT)
    Q_PROPERTY(QColor typeColor READ typeColor CONSTANT)
    Q_PROPERTY(QString reminderDaysText READ reminderDaysText CONSTANT)
    Q_PROPERTY(QString formattedReminderDate READ formattedReminderDate CONSTANT)

public:
    // Absent or null in the JSON leaves these seven at 0 or an empty string.
    qint64 id = 0;
    qint64 eventId = 0;
    QString eventTitle;
    // Kept as the server's text; formattedReminderDate reshapes it for display.
    QString reminderDate;
    // typeIcon and typeColor compare this case-insensitively against SMS, VOICE, EMAIL and WECHAT.
    QString reminderType;
    QString reminderTypeText;
    // isSent and isSubmitted compare this exactly.
    QString status;
    std::optional<qint64> reminderConfigId;
    std::optional<qint64> reminderDays;
    std::optional<QString> reminderTime;
    std::optional<qint64> reminderOrder;
    std::optional<QString> smsResult;
    std::optional<QString> voiceResult;
    std::optional<QString> emailResult;
    std::optional<QString> wechatResult;
    std::optional<QString> errorMessage;
    std::optional<QString> resultSummary;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Numbers may carry a fraction (cut off); a number given as text raises Failure (kind Format).
    static ReminderRecord fromJson(const JsonValue &json);
    // Builds a JsonDocument and reads its root through the JsonValue overload, so both follow the
    // same rules.
    static ReminderRecord fromJson(const Json &json);
    // All 19 members in field order; absent optionals as null.
    Json toJson() const;

    bool isSent() const { return status == QLatin1String("SENT"); }
    bool isSubmitted() const { return status == QLatin1String("SUBMITTED"); }
    QString statusText() const;
    QColor statusColor() const;
    // Ligature names in the "Material Icons" font.
    QString typeIcon() const;
    QColor typeColor() const;
    QString reminderDaysText() const;
    QString formattedReminderDate() const;

    QVariant reminderConfigIdValue() const;
    QVariant reminderDaysValue() const;
    QVariant reminderTimeValue() const;
    QVariant reminderOrderValue() const;
    QVariant smsResultValue() const;
    QVariant voiceResultValue() const;
    QVariant emailResultValue() const;
    QVariant wechatResultValue() const;
    QVariant errorMessageValue() const;
    QVariant resultSummaryValue() const;
    QVariant createdAtValue() const;
    QVariant updatedAtValue() const;
};

// Lets a record travel inside a QVariant, which QML lists of records need.
Q_DECLARE_METATYPE(ReminderRecord)
