/*
 * Turns the backend's event and reminder-config JSON into Event and ReminderConfig values, writes
 * them back, and exposes their optional fields to QML as variants. Reading goes through
 * json_fields::Reader over fixed key sets whose enums index the keys. The event reader also cleans
 * shown text, parses nested configs and keeps custom entries as raw JSON, then derives solarDate
 * and daysUntil from a given moment. The rest supplies the category table and lookup, the repeat
 * and reminder texts, a reminder's firing day and time, and an event's calendar DateRule.
 */
#include "event.h"

#include "shown_text.h"

#include "calendar_math.h"
#include "clock.h"
#include "date_formatter.h"
#include "json_fields.h"

#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

using json_fields::orNull;
using json_fields::Reader;
using json_fields::variantOf;

namespace {

// Each enumerator is the index of its key in kConfigKeys, so the two lists must keep the same
// order and length.
enum ConfigKey : size_t { cId, cEventId, cReminderDays, cReminderTime, cReminderOrder, cType, cSendSms, cSendEmail, cSendVoice, cSendWechat };
constexpr json_fields::KeySet<10> kConfigKeys = std::array<std::string_view, 10>{
    "id", "eventId", "reminderDays", "reminderTime", "reminderOrder", "type",
    "sendSms", "sendEmail", "sendVoice", "sendWechat"};

// Indexes kEventKeys in the same order, so adding a field means adding both an enumerator and its
// key at the same position.
enum EventKey : size_t {
    eId, eTitle, eCategory, eDescription, eReminder, eTag, eDaysDisplayText,
    eSolarYear, eSolarMonth, eSolarDay, eLunarYear, eLunarMonth, eLunarDay,
    eRepeatType, eRepeatInterval, eStatus, eUserId, eNextReminderDate, eCreatedAt,
    eUpdatedAt, eReminderConfigs, eCustomDataList};
constexpr json_fields::KeySet<22> kEventKeys = std::array<std::string_view, 22>{
    "id", "title", "category", "description", "reminder", "tag", "daysDisplayText",
    "solarYear", "solarMonth", "solarDay", "lunarYear", "lunarMonth", "lunarDay",
    "repeatType", "repeatInterval", "status", "userId", "nextReminderDate", "createdAt",
    "updatedAt", "reminderConfigs", "customDataList"};

// Parallel to kReminderTypeNames. ReminderConfig::fromJson indexes the names by size_t of the
// type, so this order has to follow the enum's numeric values.
constexpr std::array<ReminderType, 5> kReminderTypes = {
    ReminderType::sms, ReminderType::email, ReminderType::voice, ReminderType::wechat, ReminderType::app};
constexpr std::array<std::string_view, 5> kReminderTypeNames = {"sms", "email", "voice", "wechat", "app"};

// Recursively turns a JSON value into its QVariant form for QML. JSON null becomes a variant
// holding nullptr rather than an invalid variant, while discarded and binary values become invalid
// ones. Objects become QVariantMap, which orders keys by name, so the source key order is lost
// here.
QVariant toVariant(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::null:
        return QVariant::fromValue(nullptr);
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(json.get<qint64>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue(json.get<quint64>());
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return fromStd(json.get_ref<const std::string &>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json &element : json)
            list.append(toVariant(element));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(fromStd(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        return {};
    }
    return {};
}

// One mktime call: QDate::startOfDay() followed by toMSecsSinceEpoch() makes three here,
// each about a microsecond, since glibc re-parses the zone rule on every conversion.
qint64 localMidnightMSecs(QDate date)
{
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    // Lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    // mktime returns -1 both on failure and for a real time one second before the epoch. Clearing
    // errno first tells the two apart, and on failure Qt's slower path answers.
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1) && errno != 0)
        return date.startOfDay().toMSecsSinceEpoch();
    return qint64(t) * 1000;
}

EventCategory category(int id, const char *name, QRgb rgb, const char *icon)
{
    const QColor color = QColor::fromRgb(rgb);
    QColor light = color;
    // The light colour is the same hue at an alpha of 0x20 out of 0xFF.
    light.setAlpha(0x20);
    return {id, QString::fromUtf8(name), color, light, QString::fromLatin1(icon)};
}

} // namespace

QString reminderTypeName(ReminderType type)
{
    switch (type) {
    case ReminderType::sms: return QStringLiteral("sms");
    case ReminderType::email: return QStringLiteral("email");
    case ReminderType::voice: return QStringLiteral("voice");
    case ReminderType::wechat: return QStringLiteral("wechat");
    case ReminderType::app: return QStringLiteral("app");
    }
    // A value outside the listed enumerators reads as app.
    return QStringLiteral("app");
}

// The match is exact and case-sensitive, and any unknown name, including an empty one, gives app.
ReminderType reminderTypeFromName(const QString &name)
{
    for (ReminderType t : kReminderTypes) {
        if (reminderTypeName(t) == name)
            return t;
    }
    return ReminderType::app;
}

ReminderConfig ReminderConfig::fromJson(const Json &json)
{
    // Wraps the JSON in a JsonDocument and reads its root through the overload below.
    return fromJson(JsonDocument::from(json).root());
}

ReminderConfig ReminderConfig::fromJson(const JsonValue &json)
{
    const Reader r(json, "提醒配置", kConfigKeys);
    ReminderConfig c;
    c.id = r.integer(cId);
    c.eventId = r.integer(cEventId);
    c.reminderDays = r.integer(cReminderDays);
    c.reminderTime = r.text(cReminderTime);
    c.reminderOrder = r.integer(cReminderOrder);
    // Any JSON value is compared by its text: a number or "WECHAT" names no channel,
    // and no text but a string can equal a name.
    if (const JsonValue *type = r.find(cType); type && type->isString()) {
        // An unmatched name leaves c.type at its default.
        const std::string_view name = type->string();
        for (ReminderType t : kReminderTypes) {
            if (name == kReminderTypeNames[size_t(t)]) {
                c.type = t;
                break;
            }
        }
    }
    c.sendSms = r.integer(cSendSms);
    c.sendEmail = r.integer(cSendEmail);
    c.sendVoice = r.integer(cSendVoice);
    c.sendWechat = r.integer(cSendWechat);
    return c;
}

// Writes six keys; the four send flags that fromJson reads are not written. The type is always
// written as a name, with app for an unknown channel.
Json ReminderConfig::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["eventId"] = orNull(eventId);
    json["reminderDays"] = orNull(reminderDays);
    json["reminderTime"] = orNull(reminderTime);
    json["reminderOrder"] = orNull(reminderOrder);
    json["type"] = toStd(reminderTypeName(type));
    return json;
}

QVariant ReminderConfig::idValue() const { return variantOf(id); }
QVariant ReminderConfig::eventIdValue() const { return variantOf(eventId); }
QVariant ReminderConfig::reminderDaysValue() const { return variantOf(reminderDays); }
QVariant ReminderConfig::reminderTimeValue() const { return variantOf(reminderTime); }
QVariant ReminderConfig::reminderOrderValue() const { return variantOf(reminderOrder); }
QVariant ReminderConfig::sendSmsValue() const { return variantOf(sendSms); }
QVariant ReminderConfig::sendEmailValue() const { return variantOf(sendEmail); }
QVariant ReminderConfig::sendVoiceValue() const { return variantOf(sendVoice); }
QVariant ReminderConfig::sendWechatValue() const { return variantOf(sendWechat); }

const QList<EventCategory> &eventCategories()
{
    // Built once, on the first call. Each id equals its position plus one, which categoryOf relies
    // on when it indexes this list.
    static const QList<EventCategory> categories = {
        category(1, "重要日子", 0xFF6A6B, "event"),
        category(2, "工作事业", 0x27AE60, "work"),
        category(3, "生活琐务", 0xFF9601, "home"),
        category(4, "健康管理", 0x5AC8FB, "health_and_safety"),
        category(5, "学习成长", 0x4DD964, "school"),
        category(6, "社交/家庭", 0xB67ED8, "people"),
    };
    return categories;
}

// Builds the calendar rule for this event's date, or nothing when its date or year fields are out
// of range or the finished rule fails cal::validDate.
std::optional<mirelune::cal::DateRule> Event::dateRule(const QDate &today) const
{
    namespace cal = mirelune::cal;
    cal::DateRule r;
    // The lunar fields win when both a lunar month and a lunar day are present; otherwise the
    // solar ones are used.
    r.lunar = lunarMonth && lunarDay;
    const auto &y = r.lunar ? lunarYear : solarYear;
    const auto &m = r.lunar ? lunarMonth : solarMonth;
    const auto &d = r.lunar ? lunarDay : solarDay;
    // These are coarse bounds only, and a month from -12 to 12 is accepted here; cal::validDate
    // below makes the final check of the whole rule.
    if (!m || !d || *m < -12 || *m > 12 || *d < 1 || *d > 31)
        return std::nullopt;
    // A missing year leaves r.year at its default.
    if (y) {
        if (*y < 1 || *y > 9999)
            return std::nullopt;
        r.year = int(*y);
    }
    r.month = int(*m);
    r.day = int(*d);
    // A missing repeat type reads as NONE, and a type that parseRepeat cannot read also becomes no
    // repeat.
    r.repeat = cal::parseRepeat(repeatType.value_or(QStringLiteral("NONE")).toStdString()).value_or(cal::Repeat::None);
    // The interval is clamped to 0..999: 5000 becomes 999, -3 becomes 0, and an absent interval
    // becomes 0.
    r.interval = int(std::clamp<qint64>(repeatInterval.value_or(0), 0, 999));
    // The anchor year comes from the local creation date, or from today when the event has no
    // valid creation date.
    const QDate created = createdAt && createdAt->date.isValid() ? createdAt->toDateTime().toLocalTime().date() : today;
    r.anchorYear = cal::anchorYearFor(r.lunar, cal::jdFromCivil(created.year(), created.month(), created.day()));
    if (!cal::validDate(r))
        return std::nullopt;
    return r;
}

const QMap<int, QString> &categoryMap()
{
    // Built once from eventCategories, mapping each id to its name.
    static const QMap<int, QString> map = [] {
        QMap<int, QString> m;
        for (const EventCategory &c : eventCategories())
            m.insert(c.id, c.name);
        return m;
    }();
    return map;
}

const EventCategory &categoryOf(std::optional<qint64> category)
{
    static const EventCategory uncategorised{
        0, QStringLiteral("未分类"), QColor::fromRgb(0x666666), QColor::fromRgb(0xE9ECEF), QStringLiteral("event")};
    // A missing id, or one outside 1 to the number of categories, gets the uncategorised entry
    // with id 0. For example, 3 gives the list's third entry, 生活琐务, and 7 gives 未分类.
    if (!category || *category < 1 || *category > eventCategories().size())
        return uncategorised;
    return eventCategories().at(qsizetype(*category - 1));
}

QString getCategoryName(std::optional<qint64> category)
{
    return categoryOf(category).name;
}

QString repeatTypeText(const std::optional<QString> &repeatType, const std::optional<qint64> &repeatInterval)
{
    const qint64 n = repeatInterval.value_or(0);
    // NONE wins over any interval, and an absent type does not equal NONE.
    if (repeatType == QStringLiteral("NONE"))
        return QStringLiteral("不重复");
    if (n >= 1) {
        static const QMap<QString, QString> units = {
            {QStringLiteral("DAILY"), QStringLiteral("天")},
            {QStringLiteral("WEEKLY"), QStringLiteral("周")},
            {QStringLiteral("MONTHLY"), QStringLiteral("月")},
            {QStringLiteral("YEARLY"), QStringLiteral("年")},
        };
        // With an interval of at least 1, a known type gives, for example, 每隔2周重复 for WEEKLY with
        // 2; an absent or unknown type gives 自定义间隔.
        const auto unit = repeatType ? units.constFind(*repeatType) : units.constEnd();
        if (unit == units.constEnd())
            return QStringLiteral("自定义间隔");
        return QStringLiteral("每隔") + QString::number(n) + *unit + QStringLiteral("重复");
    }
    // No interval and no type together mean no repetition.
    if (!repeatType)
        return QStringLiteral("不重复");
    static const QMap<QString, QString> plain = {
        {QStringLiteral("DAILY"), QStringLiteral("每天重复")},
        {QStringLiteral("WEEKLY"), QStringLiteral("每周重复")},
        {QStringLiteral("MONTHLY"), QStringLiteral("每月重复")},
        {QStringLiteral("YEARLY"), QStringLiteral("每年重复")},
    };
    // A known type gets its fixed text; an unknown one is shown as its own raw value.
    return plain.value(*repeatType, *repeatType);
}

Event Event::fromJson(const Json &json)
{
    // Reads against the clock's current time; pass a moment to the overload below to fix what
    // daysUntil counts from.
    return fromJson(json, Clock::now());
}

QDateTime Event::readingMoment()
{
    const QDateTime now = Clock::now();
    // Gives a moment carrying a fixed UTC offset equal to the local offset right now, so later
    // conversions of it follow no zone rules.
    return now.toOffsetFromUtc(now.offsetFromUtc());
}

Event Event::fromJson(const Json &json, const QDateTime &now)
{
    return fromJson(JsonDocument::from(json).root(), now);
}

Event Event::fromJson(Json &&json, const QDateTime &now)
{
    return fromJson(JsonDocument::from(json).root(), now);
}

Event Event::fromJson(const JsonValue &json, const QDateTime &now)
{
    const Reader r(json, "事件", kEventKeys);
    Event e;
    e.id = r.requiredInteger(eId);
    // Held as they are shown: a control character or a right-to-left override sent by anyone
    // must not garble what the list, the detail and the calendar say.
    e.title = shownText(r.text(eTitle).value_or(QString()));
    e.category = r.integer(eCategory);
    e.description = shownText(r.text(eDescription).value_or(QString()), true);
    e.reminder = r.text(eReminder).value_or(QString());
    e.tag = r.text(eTag).value_or(QString());
    e.daysDisplayText = r.text(eDaysDisplayText);
    e.solarYear = r.integer(eSolarYear);
    e.solarMonth = r.integer(eSolarMonth);
    e.solarDay = r.integer(eSolarDay);
    e.lunarYear = r.integer(eLunarYear);
    e.lunarMonth = r.integer(eLunarMonth);
    e.lunarDay = r.integer(eLunarDay);
    e.repeatType = r.text(eRepeatType);
    e.repeatInterval = r.integer(eRepeatInterval);
    e.status = r.text(eStatus);
    e.userId = r.integer(eUserId);
    e.nextReminderDate = r.dateTime(eNextReminderDate);
    e.createdAt = r.dateTime(eCreatedAt);
    e.updatedAt = r.dateTime(eUpdatedAt);
    // reminderConfigs stays unset when arrayOfObjects finds nothing, and toJson writes that as
    // null rather than as an empty array.
    if (const JsonValue *configs = r.arrayOfObjects(eReminderConfigs)) {
        QList<ReminderConfig> list;
        list.reserve(configs->size());
        for (const JsonValue c : configs->elements())
            list.append(ReminderConfig::fromJson(c));
        e.reminderConfigs = std::move(list);
    }
    if (const JsonValue *custom = r.arrayOfObjects(eCustomDataList)) {
        // Kept as they came, in their key order: the form writes them back.
        QList<Json> entries;
        entries.reserve(custom->size());
        for (const JsonValue entry : custom->elements())
            entries.append(entry.toJson());
        e.customDataList = std::move(entries);
    }

    // A date without its year stands for 1 January of this year, whatever its month and day.
    e.solarDate = e.solarYear && e.solarMonth && e.solarDay ? rolledDate(*e.solarYear, *e.solarMonth, *e.solarDay)
                                                            : QDate(now.date().year(), 1, 1);
    // Midnight of today or before is never ahead of now; only a later date needs the
    // local-time conversion of its midnight.
    if (e.solarDate.isValid() && e.solarDate > now.date()) {
        // Example: with now at 10:00 on 1 May and solarDate on 3 May, local midnight is 38 hours
        // ahead, and integer division gives daysUntil 1.
        const qint64 ms = localMidnightMSecs(e.solarDate) - now.toMSecsSinceEpoch();
        // A non-positive difference, which is possible when now's offset differs from the local
        // zone, gives 0.
        e.daysUntil = ms > 0 ? ms / (24 * 3600 * 1000) : 0;
    }
    return e;
}

// Writes id, title, the date and repeat fields, status, userId and the reminder configs; the other
// fields that fromJson reads are not written.
Json Event::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["title"] = toStd(title);
    json["solarYear"] = orNull(solarYear);
    json["solarMonth"] = orNull(solarMonth);
    json["solarDay"] = orNull(solarDay);
    json["lunarYear"] = orNull(lunarYear);
    json["lunarMonth"] = orNull(lunarMonth);
    json["lunarDay"] = orNull(lunarDay);
    json["repeatType"] = orNull(repeatType);
    json["repeatInterval"] = orNull(repeatInterval);
    json["status"] = orNull(status);
    json["userId"] = orNull(userId);
    if (reminderConfigs) {
        Json configs = Json::array();
        for (const ReminderConfig &c : *reminderConfigs)
            configs.push_back(c.toJson());
        json["reminderConfigs"] = std::move(configs);
    } else {
        json["reminderConfigs"] = nullptr;
    }
    return json;
}

QString Event::dateText() const
{
    return DateFormatter::formatEventDate(*this);
}

QVariant Event::categoryValue() const { return variantOf(category); }
QVariant Event::daysDisplayTextValue() const { return variantOf(daysDisplayText); }
QVariant Event::solarYearValue() const { return variantOf(solarYear); }
QVariant Event::solarMonthValue() const { return variantOf(solarMonth); }
QVariant Event::solarDayValue() const { return variantOf(solarDay); }
QVariant Event::lunarYearValue() const { return variantOf(lunarYear); }
QVariant Event::lunarMonthValue() const { return variantOf(lunarMonth); }
QVariant Event::lunarDayValue() const { return variantOf(lunarDay); }
QVariant Event::repeatTypeValue() const { return variantOf(repeatType); }
QVariant Event::repeatIntervalValue() const { return variantOf(repeatInterval); }
QVariant Event::statusValue() const { return variantOf(status); }
QVariant Event::userIdValue() const { return variantOf(userId); }
QVariant Event::nextReminderDateValue() const { return variantOf(nextReminderDate); }
QVariant Event::createdAtValue() const { return variantOf(createdAt); }
QVariant Event::updatedAtValue() const { return variantOf(updatedAt); }

// An absent list becomes a variant holding nullptr, so QML sees null, unlike an empty list.
QVariant Event::reminderConfigsValue() const
{
    if (!reminderConfigs)
        return QVariant::fromValue(nullptr);
    QVariantList list;
    list.reserve(reminderConfigs->size());
    for (const ReminderConfig &c : *reminderConfigs)
        list.append(QVariant::fromValue(c));
    return list;
}

QVariant Event::customDataListValue() const
{
    if (!customDataList)
        return QVariant::fromValue(nullptr);
    QVariantList list;
    list.reserve(customDataList->size());
    // Each raw entry goes through toVariant, so objects reach QML with their keys sorted.
    for (const Json &entry : *customDataList)
        list.append(toVariant(entry));
    return list;
}

QVariantList EventListPage::eventsValue() const
{
    // Wraps each Event in a QVariant for QML.
    QVariantList list;
    list.reserve(events.size());
    for (const Event &e : events)
        list.append(QVariant::fromValue(e));
    return list;
}

// Days default to 0 and the time to 09:00. A negative parse result, negative days, or more days
// than kMaxReminderDays give no firing.
std::optional<ReminderConfig::Firing> ReminderConfig::firing() const
{
    const qint64 days = reminderDays.value_or(0);
    const int second = mirelune::cal::parseTimeOfDay(reminderTime.value_or(QStringLiteral("09:00")).toStdString());
    if (days < 0 || days > mirelune::cal::kMaxReminderDays || second < 0)
        return std::nullopt;
    return Firing{int(days), second};
}

QString Event::reminderText(int daysAhead) const
{
    // Example: the title 生日 gives 今天是「生日」 for 0 and 3天后是「生日」 for 3.
    const QString quoted = QStringLiteral("「") + title + QStringLiteral("」");
    if (daysAhead == 0)
        return QStringLiteral("今天是") + quoted;
    return QString::number(daysAhead) + QStringLiteral("天后是") + quoted;
}

// Reads one field of a custom entry as text. A non-object entry, a missing key or null gives empty
// text, a string gives its own text, and any other value goes through jsonText.
QString customEntryField(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return it->is_string() ? fromStd(it->get<std::string>()) : jsonText(*it);
}
