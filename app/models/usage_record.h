#pragma once
// The SMS and phone notification logs: one sent notification, and one page of them.
#include "mirelune_export.h"
#include "iso_date_time.h"
#include "json.h"
#include "json_document.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

enum class UsageType { sms, voice };

// The log's own colour: green for SMS, blue for phone calls.
MIRELUNE_EXPORT QColor usageTypeColor(UsageType type);

class MIRELUNE_EXPORT UsageRecord
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(qint64 userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString phone MEMBER phone CONSTANT)
    Q_PROPERTY(QVariant eventId READ eventIdValue CONSTANT)
    Q_PROPERTY(QVariant reminderRecordId READ reminderRecordIdValue CONSTANT)
    Q_PROPERTY(QVariant eventTitle READ eventTitleValue CONSTANT)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue CONSTANT)
    Q_PROPERTY(QVariant createdAt READ createdAtValue CONSTANT)
    Q_PROPERTY(bool isSms READ isSms CONSTANT)
    Q_PROPERTY(bool isSuccess READ isSuccess CONSTANT)
    Q_PROPERTY(bool isSubmitted READ isSubmitted CONSTANT)
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    Q_PROPERTY(QColor statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QVariant statusMessage READ statusMessageValue CONSTANT)
    Q_PROPERTY(QString formattedPhone READ formattedPhone CONSTANT)
    Q_PROPERTY(QString formattedTime READ formattedTime CONSTANT)

public:
    qint64 id = 0;
    qint64 userId = 0;
    QString type;
    QString phone;
    std::optional<qint64> eventId;
    std::optional<qint64> reminderRecordId;
    std::optional<QString> eventTitle;
    QString status;
    std::optional<QString> errorMessage;
    std::optional<IsoDateTime> createdAt;

    // Raises Failure (kind Format) for a member of the wrong kind or a date-time that does not parse.
    static UsageRecord fromJson(const JsonValue &json);
    static UsageRecord fromJson(const Json &json);
    Json toJson() const;

    bool isSms() const { return type == QLatin1String("SMS"); }
    bool isSuccess() const { return status == QLatin1String("SENT") || status == QLatin1String("SUCCESS"); }
    bool isSubmitted() const { return status == QLatin1String("SUBMITTED"); }
    QString statusText() const;
    // The card's title: the event's, or "未知事件" without one.
    QString titleText() const { return eventTitle.value_or(QStringLiteral("未知事件")); }
    QColor statusColor() const;
    // The line under the card: the carrier note while submitted, the error of a failure, else none.
    std::optional<QString> statusMessage() const;
    // An 11-character number as 138****5678; anything else unchanged.
    QString formattedPhone() const;
    // "2025-03-07 09:05" from the parsed fields as they are; empty without createdAt.
    QString formattedTime() const;

    QVariant eventIdValue() const;
    QVariant reminderRecordIdValue() const;
    QVariant eventTitleValue() const;
    QVariant errorMessageValue() const;
    QVariant createdAtValue() const;
    QVariant statusMessageValue() const;
};

class MIRELUNE_EXPORT UsageResponse
{
    Q_GADGET
    Q_PROPERTY(QVariantList content READ contentValue CONSTANT)
    Q_PROPERTY(qint64 page MEMBER page CONSTANT)
    Q_PROPERTY(qint64 totalElements MEMBER totalElements CONSTANT)
    Q_PROPERTY(bool hasNext MEMBER hasNext CONSTANT)

public:
    QList<UsageRecord> content;
    qint64 page = 0;
    qint64 totalElements = 0;
    bool hasNext = false;

    // "size", "totalPages" and "hasPrevious" are checked for their kind but not kept.
    static UsageResponse fromJson(const JsonValue &json);
    static UsageResponse fromJson(const Json &json);
    QVariantList contentValue() const;
};

Q_DECLARE_METATYPE(UsageRecord)
Q_DECLARE_METATYPE(UsageResponse)
