/*
 * Turns a reminder delivery record from server JSON into a ReminderRecord and back, and derives
 * the labels, colours and icons shown for it. Both fromJson overloads end in the JsonValue one,
 * which reads each member through a Reader keyed by the Key enum, so a member of the wrong kind
 * aborts the whole record with a Format failure. The display helpers read only status,
 * reminderType, reminderDays and reminderDate.
 */
#include "reminder_record.h"

#include "json_fields.h"

using json_fields::orNull;
using json_fields::Reader;
using json_fields::variantOf;

namespace {

// Each enumerator is an index into kKeys, so the two must keep the same order and count; a new
// member goes into both at the same position.
enum Key : size_t {
    kId, kEventId, kEventTitle, kReminderDate, kReminderType, kReminderTypeText, kStatus, kReminderConfigId, kReminderDays, kReminderTime, kReminderOrder, kSmsResult, kVoiceResult, kEmailResult, kWechatResult, kErrorMessage, kResultSummary, kCreatedAt, kUpdatedAt};
constexpr json_fields::KeySet<19> kKeys = std::array<std::string_view, 19>{
    "id", "eventId", "eventTitle", "reminderDate", "reminderType", "reminderTypeText", "status",
    "reminderConfigId", "reminderDays", "reminderTime", "reminderOrder", "smsResult", "voiceResult",
    "emailResult", "wechatResult", "errorMessage", "resultSummary", "createdAt", "updatedAt"};

struct Channel {
    const char *icon;
    QRgb color;
};

// Matching is case-insensitive through toUpper, so "Wechat" becomes "WECHAT" and gets the chat
// entry; an empty, unknown or differently spelled type falls through to the grey notifications
// entry.
Channel channelOf(const QString &reminderType)
{
    const QString type = reminderType.toUpper();
    if (type == QLatin1String("SMS"))
        return {"sms", 0x4CD964};
    if (type == QLatin1String("VOICE"))
        return {"phone", 0x5AC8FA};
    if (type == QLatin1String("EMAIL"))
        return {"email", 0xFF9500};
    if (type == QLatin1String("WECHAT"))
        return {"chat", 0x1AAD19};
    return {"notifications", 0x999999};
}

} // namespace

ReminderRecord ReminderRecord::fromJson(const Json &json)
{
    // The temporary JsonDocument lives until the end of this full expression, so its root stays
    // valid for the whole read.
    return fromJson(JsonDocument::from(json).root());
}

ReminderRecord ReminderRecord::fromJson(const JsonValue &json)
{
    const Reader r(json, "提醒记录", kKeys);
    ReminderRecord rec;
    // Numbers go through truncatedNumber, so 12.9 reads as 12; the seven members that are not
    // optional fall back to 0 or an empty string when absent or null, while the rest stay nullopt.
    rec.id = r.truncatedNumber(kId).value_or(0);
    rec.eventId = r.truncatedNumber(kEventId).value_or(0);
    rec.eventTitle = r.text(kEventTitle).value_or(QString());
    rec.reminderDate = r.text(kReminderDate).value_or(QString());
    rec.reminderType = r.text(kReminderType).value_or(QString());
    rec.reminderTypeText = r.text(kReminderTypeText).value_or(QString());
    rec.status = r.text(kStatus).value_or(QString());
    rec.reminderConfigId = r.truncatedNumber(kReminderConfigId);
    rec.reminderDays = r.truncatedNumber(kReminderDays);
    rec.reminderTime = r.text(kReminderTime);
    rec.reminderOrder = r.truncatedNumber(kReminderOrder);
    rec.smsResult = r.text(kSmsResult);
    rec.voiceResult = r.text(kVoiceResult);
    rec.emailResult = r.text(kEmailResult);
    rec.wechatResult = r.text(kWechatResult);
    rec.errorMessage = r.text(kErrorMessage);
    rec.resultSummary = r.text(kResultSummary);
    // The timestamps stay as the server's text; nothing here parses them.
    rec.createdAt = r.text(kCreatedAt);
    rec.updatedAt = r.text(kUpdatedAt);
    return rec;
}

Json ReminderRecord::toJson() const
{
    // The seven plain members are always written, an empty string as "" and a missing id as 0, so
    // after a round trip absent and empty look alike for them.
    Json json = Json::object();
    json["id"] = id;
    json["eventId"] = eventId;
    json["eventTitle"] = toStd(eventTitle);
    json["reminderDate"] = toStd(reminderDate);
    json["reminderType"] = toStd(reminderType);
    json["reminderTypeText"] = toStd(reminderTypeText);
    json["status"] = toStd(status);
    json["reminderConfigId"] = orNull(reminderConfigId);
    json["reminderDays"] = orNull(reminderDays);
    json["reminderTime"] = orNull(reminderTime);
    json["reminderOrder"] = orNull(reminderOrder);
    json["smsResult"] = orNull(smsResult);
    json["voiceResult"] = orNull(voiceResult);
    json["emailResult"] = orNull(emailResult);
    json["wechatResult"] = orNull(wechatResult);
    json["errorMessage"] = orNull(errorMessage);
    json["resultSummary"] = orNull(resultSummary);
    json["createdAt"] = orNull(createdAt);
    json["updatedAt"] = orNull(updatedAt);
    return json;
}

QString ReminderRecord::statusText() const
{
    // The comparison is exact and case-sensitive: only "SENT" is success and only "SUBMITTED" is
    // in progress; anything else, including "sent" or an empty status, reads as failed.
    if (isSent())
        return QStringLiteral("成功");
    if (isSubmitted())
        return QStringLiteral("发送中");
    return QStringLiteral("失败");
}

QColor ReminderRecord::statusColor() const
{
    if (isSent())
        return QColor::fromRgb(0x4CD964);
    if (isSubmitted())
        return QColor::fromRgb(0xFF9500);
    return QColor::fromRgb(0xFF3B30);
}

QString ReminderRecord::typeIcon() const
{
    return QString::fromLatin1(channelOf(reminderType).icon);
}

QColor ReminderRecord::typeColor() const
{
    return QColor::fromRgb(channelOf(reminderType).color);
}

QString ReminderRecord::reminderDaysText() const
{
    // Absent and 0 both mean the day itself; 3 gives "提前3天".
    if (!reminderDays || *reminderDays == 0)
        return QStringLiteral("当天");
    return QStringLiteral("提前") + QString::number(*reminderDays) + QStringLiteral("天");
}

QString ReminderRecord::formattedReminderDate() const
{
    if (reminderDate.isEmpty())
        return {};
    // Works on a copy, turning every 'T' into a space and keeping the first 16 characters, so text
    // shaped YYYY-MM-DDTHH:MM:SS becomes YYYY-MM-DD HH:MM; shorter text comes back whole after the
    // substitution.
    return QString(reminderDate).replace(QLatin1Char('T'), QLatin1Char(' ')).left(16);
}

// Each wraps an optional with variantOf, so QML sees null for a missing value instead of 0 or an
// empty string.
QVariant ReminderRecord::reminderConfigIdValue() const { return variantOf(reminderConfigId); }
QVariant ReminderRecord::reminderDaysValue() const { return variantOf(reminderDays); }
QVariant ReminderRecord::reminderTimeValue() const { return variantOf(reminderTime); }
QVariant ReminderRecord::reminderOrderValue() const { return variantOf(reminderOrder); }
QVariant ReminderRecord::smsResultValue() const { return variantOf(smsResult); }
QVariant ReminderRecord::voiceResultValue() const { return variantOf(voiceResult); }
QVariant ReminderRecord::emailResultValue() const { return variantOf(emailResult); }
QVariant ReminderRecord::wechatResultValue() const { return variantOf(wechatResult); }
QVariant ReminderRecord::errorMessageValue() const { return variantOf(errorMessage); }
QVariant ReminderRecord::resultSummaryValue() const { return variantOf(resultSummary); }
QVariant ReminderRecord::createdAtValue() const { return variantOf(createdAt); }
QVariant ReminderRecord::updatedAtValue() const { return variantOf(updatedAt); }
