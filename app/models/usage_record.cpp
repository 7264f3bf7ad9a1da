/*
 * Reads one entry of the usage log and a page of such entries from server JSON, writes an entry
 * back, and derives the texts and colours QML shows for it. UsageResponse::fromJson checks that
 * content is an array of objects and hands each element to UsageRecord::fromJson, so one bad entry
 * fails the whole page. Unlike reminder records, numbers here are read with integer rather than
 * truncatedNumber, and createdAt is read with dateTime rather than kept as text.
 */
#include "usage_record.h"

#include "json_fields.h"

using json_fields::orNull;
using json_fields::Reader;
using json_fields::variantOf;

namespace {

// Indices into kRecordKeys and kPageKeys respectively; each enum must keep the order and count of
// its array.
enum RecordKey : size_t { rId, rUserId, rType, rPhone, rEventId, rReminderRecordId, rEventTitle, rStatus, rErrorMessage, rCreatedAt };
constexpr json_fields::KeySet<10> kRecordKeys = std::array<std::string_view, 10>{
    "id", "userId", "type", "phone", "eventId", "reminderRecordId", "eventTitle", "status", "errorMessage", "createdAt"};

enum PageKey : size_t { pContent, pPage, pTotalElements, pHasNext, pSize, pTotalPages, pHasPrevious };
constexpr json_fields::KeySet<7> kPageKeys = std::array<std::string_view, 7>{
    "content", "page", "totalElements", "hasNext", "size", "totalPages", "hasPrevious"};

} // namespace

QColor usageTypeColor(UsageType type)
{
    // Only sms gets the green; every other type shares the blue.
    return type == UsageType::sms ? QColor::fromRgb(0x4CD964) : QColor::fromRgb(0x5AC8FA);
}

UsageRecord UsageRecord::fromJson(const Json &json)
{
    return fromJson(JsonDocument::from(json).root());
}

UsageRecord UsageRecord::fromJson(const JsonValue &json)
{
    const Reader r(json, "使用记录", kRecordKeys);
    UsageRecord rec;
    rec.id = r.integer(rId).value_or(0);
    rec.userId = r.integer(rUserId).value_or(0);
    rec.type = r.text(rType).value_or(QString());
    rec.phone = r.text(rPhone).value_or(QString());
    rec.eventId = r.integer(rEventId);
    rec.reminderRecordId = r.integer(rReminderRecordId);
    rec.eventTitle = r.text(rEventTitle);
    rec.status = r.text(rStatus).value_or(QString());
    rec.errorMessage = r.text(rErrorMessage);
    rec.createdAt = r.dateTime(rCreatedAt);
    return rec;
}

Json UsageRecord::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["userId"] = userId;
    json["type"] = toStd(type);
    json["phone"] = toStd(phone);
    json["eventId"] = orNull(eventId);
    json["reminderRecordId"] = orNull(reminderRecordId);
    json["eventTitle"] = orNull(eventTitle);
    json["status"] = toStd(status);
    json["errorMessage"] = orNull(errorMessage);
    // Written back as text through the stored value's toString(), null when absent.
    json["createdAt"] = createdAt ? Json(toStd(createdAt->toString())) : Json(nullptr);
    return json;
}

QString UsageRecord::statusText() const
{
    if (isSuccess())
        return QStringLiteral("成功");
    if (isSubmitted())
        return QStringLiteral("发送中");
    return QStringLiteral("失败");
}

QColor UsageRecord::statusColor() const
{
    if (isSuccess())
        return QColor::fromRgb(0x4CD964);
    if (isSubmitted())
        return QColor::fromRgb(0xFF9500);
    return QColor::fromRgb(0xFF3B30);
}

std::optional<QString> UsageRecord::statusMessage() const
{
    // A submitted status wins over any stored error; a failed record with no or empty
    // errorMessage, and every successful one, yield nullopt, which statusMessageValue hands QML as
    // null.
    if (isSubmitted())
        return QStringLiteral("已提交运营商，等待送达回执");
    if (!isSuccess() && errorMessage && !errorMessage->isEmpty())
        return errorMessage;
    return std::nullopt;
}

QString UsageRecord::formattedPhone() const
{
    // Only an 11-character number is masked: "12345678901" becomes "123****8901"; any other
    // length, including empty, is shown unchanged.
    if (phone.size() != 11)
        return phone;
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

QString UsageRecord::formattedTime() const
{
    if (!createdAt)
        return {};
    const QDate d = createdAt->date;
    const QTime t = createdAt->time;
    // Month, day, hour and minute are zero-padded to two digits and seconds are dropped, so 9:05
    // on the 3rd of May reads "…-05-03 09:05"; the year is written as its plain number.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day())
        + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QVariant UsageRecord::eventIdValue() const { return variantOf(eventId); }
QVariant UsageRecord::reminderRecordIdValue() const { return variantOf(reminderRecordId); }
QVariant UsageRecord::eventTitleValue() const { return variantOf(eventTitle); }
QVariant UsageRecord::errorMessageValue() const { return variantOf(errorMessage); }
QVariant UsageRecord::createdAtValue() const { return variantOf(createdAt); }
QVariant UsageRecord::statusMessageValue() const { return variantOf(statusMessage()); }

UsageResponse UsageResponse::fromJson(const Json &json)
{
    return fromJson(JsonDocument::from(json).root());
}

UsageResponse UsageResponse::fromJson(const JsonValue &json)
{
    const Reader r(json, "使用记录分页", kPageKeys);
    UsageResponse page;
    // Absent or null content leaves the page empty; the element check runs before any record is
    // read.
    if (const JsonValue *content = r.arrayOfObjects(pContent)) {
        page.content.reserve(content->size());
        for (const JsonValue element : content->elements())
            page.content.append(UsageRecord::fromJson(element));
    }
    page.page = r.integer(pPage).value_or(0);
    page.totalElements = r.integer(pTotalElements).value_or(0);
    page.hasNext = r.boolean(pHasNext).value_or(false);
    // These three are read only so that a member of the wrong kind still fails the page; their
    // values are discarded.
    r.integer(pSize);
    r.integer(pTotalPages);
    r.boolean(pHasPrevious);
    return page;
}

QVariantList UsageResponse::contentValue() const
{
    QVariantList list;
    list.reserve(content.size());
    for (const UsageRecord &rec : content)
        list.append(QVariant::fromValue(rec));
    return list;
}
