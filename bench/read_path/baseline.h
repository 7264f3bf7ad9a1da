/*
 * A frozen copy of an older event read path, kept for side-by-side timing. decodeBody turns the
 * body text into an ordered Json, and readPage accepts either a paged object or a bare array.
 * eventsOf caps the element count and hands each element to readEvent, which builds a Reader that
 * files the members once through a compile-time KeySet and then converts each by index; readConfig
 * does the same for nested reminder configs. maskSecrets is the separate console-line scan. A
 * Reader keeps pointers into the document and a reference to its KeySet, so both must outlive it.
 */
#pragma once
// The read path as it was before the fast decoder (commit da550da), kept only so the benchmark can
// run it beside the current one: the body decoded by the ordered decoder, then read by the member
// reader over it. Not used by the client.
#include "calendar_math.h"
#include "event.h"
#include "failure.h"
#include "http_client.h"
#include "iso_date_time.h"
#include "json.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

namespace baseline {

// The member names a record reads, with a small open-addressing table built at compile time,
// so that filing a member costs one hash and usually one comparison.
template<size_t N>
class KeySet
{
public:
    // With fewer than 64 keys in 64 slots, at least one slot stays kEmpty, which is what ends
    // every probe loop in find; indices also fit a quint8 without colliding with 0xFF.
    static_assert(N < 64, "the table holds fewer than 64 keys");

    consteval KeySet(const std::array<std::string_view, N> &keys)
        : m_keys(keys)
    {
        for (auto &slot : m_table)
            slot = kEmpty;
        for (size_t i = 0; i < N; ++i) {
            // Linear probing: a taken slot passes the key on to the next one, wrapping at 64. For
            // "id", the hash is 2*131 + 'i'*7 + 'd'*3 + 'd' = 1397, and 1397 & 63 = 53.
            size_t h = hash(keys[i]) & kMask;
            while (m_table[h] != kEmpty)
                h = (h + 1) & kMask;
            m_table[h] = quint8(i);
        }
    }

    static constexpr size_t size() { return N; }
    std::string_view name(size_t i) const { return m_keys[i]; }

    // The index of a key, or N when the record does not read it.
    size_t find(std::string_view key) const
    {
        // The probe follows the same path the constructor took, so reaching an empty slot proves
        // the key was never filed.
        for (size_t h = hash(key) & kMask;; h = (h + 1) & kMask) {
            const quint8 i = m_table[h];
            if (i == kEmpty)
                return N;
            if (m_keys[i] == key)
                return i;
        }
    }

private:
    // The mask works as a modulo only because the table size, 64, is a power of two.
    static constexpr size_t kMask = 63;
    static constexpr quint8 kEmpty = 0xFF;

    // Length and three letters tell the record keys apart well enough; probing does the rest.
    static constexpr size_t hash(std::string_view key)
    {
        if (key.empty())
            return 0;
        // Keys that share length, ends and middle letter land in the same slot and are separated
        // by probing; the empty key always hashes to slot 0.
        return key.size() * 131 + quint8(key.front()) * 7 + quint8(key.back()) * 3 + quint8(key[key.size() / 2]);
    }

    std::array<std::string_view, N> m_keys;
    std::array<quint8, kMask + 1> m_table{};
};

// Reader walks the object once and keeps a pointer to each member it reads, indexed by key. The
// accessors then convert by index, and each shape error throws a Format Failure naming the record
// and the key.
template<size_t N>
class Reader
{
public:
    // what: the record's name in messages ("事件", "提醒记录", ...); keys: the members read.
    Reader(const Json &object, const char *what, const KeySet<N> &keys)
        : m_what(what)
        , m_keys(keys)
    {
        if (!object.is_object())
            throw Failure(QStringLiteral("%1数据格式错误: 不是JSON对象").arg(QString::fromUtf8(what)), Failure::Kind::Format);
        // Null members are skipped, so absent and null read alike as nullptr. Members outside the
        // KeySet are ignored.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it->is_null())
                continue;
            const size_t i = m_keys.find(it.key());
            if (i < N)
                m_values[i] = &*it;
        }
    }

    // nullptr when the member is absent or null.
    const Json *find(size_t key) const { return m_values[key]; }

    [[noreturn]] void fail(size_t key, const char *problem) const
    {
        throw Failure(QStringLiteral("%1数据格式错误: %2 %3")
                          .arg(QString::fromUtf8(m_what),
                               QString::fromUtf8(m_keys.name(key).data(), qsizetype(m_keys.name(key).size())),
                               QString::fromUtf8(problem)),
                      Failure::Kind::Format);
    }

    // A JSON integer (no fraction) within 64 bits.
    std::optional<qint64> integer(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        // An unsigned value above qint64's maximum is refused rather than wrapped, so 2^63 fails
        // instead of becoming negative.
        if (v->is_number_unsigned()) {
            const auto u = v->template get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                fail(key, "超出整数范围");
            return qint64(u);
        }
        if (!v->is_number_integer())
            fail(key, "不是整数");
        return v->template get<qint64>();
    }

    qint64 requiredInteger(size_t key) const
    {
        // Once find has shown the member is present and non-null, integer either returns a value
        // or throws, so the dereference below cannot meet nullopt.
        if (!find(key))
            fail(key, "缺失");
        return *integer(key);
    }

    // Any JSON number, cut to its integer part; beyond 64 bits it saturates.
    std::optional<qint64> truncatedNumber(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        // Unlike integer, this saturates. A float has its fraction dropped toward zero, so -1.7
        // gives -1 and 1e19 gives qint64's maximum.
        if (v->is_number_unsigned()) {
            const auto u = v->template get<std::uint64_t>();
            return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
        }
        if (v->is_number_integer())
            return v->template get<qint64>();
        if (!v->is_number_float())
            fail(key, "不是数字");
        const double d = std::trunc(v->template get<double>());
        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }

    std::optional<QString> text(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            fail(key, "不是文本");
        return fromStd(v->template get_ref<const std::string &>());
    }

    std::optional<bool> boolean(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_boolean())
            fail(key, "不是布尔值");
        return v->template get<bool>();
    }

    std::optional<IsoDateTime> dateTime(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            fail(key, "不是文本");
        // Only the string form is accepted; any text that IsoDateTime::parse rejects is a Format
        // failure, not an absent value.
        auto moment = IsoDateTime::parse(std::string_view(v->template get_ref<const std::string &>()));
        if (!moment)
            fail(key, "不是有效的日期时间");
        return moment;
    }

    // An array whose elements are all objects.
    const Json *arrayOfObjects(size_t key) const
    {
        const Json *v = find(key);
        if (!v)
            return nullptr;
        if (!v->is_array())
            fail(key, "不是数组");
        // Every element is checked before the array is returned, so callers can treat each one as
        // an object.
        for (const Json &element : *v) {
            if (!element.is_object())
                fail(key, "的元素不是对象");
        }
        return v;
    }

private:
    const char *m_what;
    const KeySet<N> &m_keys;
    std::array<const Json *, N> m_values{};
};


// ---- the records, as they read the ordered document ----

enum ConfigKey : size_t { cId, cEventId, cReminderDays, cReminderTime, cReminderOrder, cType, cSendSms, cSendEmail, cSendVoice, cSendWechat };
// The enum order must match the order of the names, because each enumerator is used as an index
// into this KeySet.
constexpr KeySet<10> kConfigKeys = std::array<std::string_view, 10>{
    "id", "eventId", "reminderDays", "reminderTime", "reminderOrder", "type",
    "sendSms", "sendEmail", "sendVoice", "sendWechat"};

enum EventKey : size_t {
    eId, eTitle, eCategory, eDescription, eReminder, eTag, eDaysDisplayText,
    eSolarYear, eSolarMonth, eSolarDay, eLunarYear, eLunarMonth, eLunarDay,
    eRepeatType, eRepeatInterval, eStatus, eUserId, eNextReminderDate, eCreatedAt,
    eUpdatedAt, eReminderConfigs, eCustomDataList};
constexpr KeySet<22> kEventKeys = std::array<std::string_view, 22>{
    "id", "title", "category", "description", "reminder", "tag", "daysDisplayText",
    "solarYear", "solarMonth", "solarDay", "lunarYear", "lunarMonth", "lunarDay",
    "repeatType", "repeatInterval", "status", "userId", "nextReminderDate", "createdAt",
    "updatedAt", "reminderConfigs", "customDataList"};

// readConfig indexes kReminderTypeNames with size_t(t), so each name has to sit at the position
// equal to its ReminderType's numeric value.
constexpr std::array<ReminderType, 5> kReminderTypes = {
    ReminderType::sms, ReminderType::email, ReminderType::voice, ReminderType::wechat, ReminderType::app};
constexpr std::array<std::string_view, 5> kReminderTypeNames = {"sms", "email", "voice", "wechat", "app"};

inline qint64 localMidnightMSecs(QDate date)
{
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    // tm_isdst = -1 leaves the daylight-saving decision to mktime, so the result is local midnight
    // on either side of a clock change.
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    // A result of -1 with errno set means mktime failed, and Qt's own start-of-day is used
    // instead. A -1 without errno is a real instant, one second before the epoch.
    if (t == std::time_t(-1) && errno != 0)
        return date.startOfDay().toMSecsSinceEpoch();
    return qint64(t) * 1000;
}

inline ReminderConfig readConfig(const Json &json)
{
    const Reader r(json, "提醒配置", kConfigKeys);
    ReminderConfig c;
    c.id = r.integer(cId);
    c.eventId = r.integer(cEventId);
    c.reminderDays = r.integer(cReminderDays);
    c.reminderTime = r.text(cReminderTime);
    c.reminderOrder = r.integer(cReminderOrder);
    // A type that is missing, not a string, or an unknown name leaves c.type at its default
    // instead of failing the record.
    if (const Json *type = r.find(cType); type && type->is_string()) {
        const std::string &name = type->get_ref<const std::string &>();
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

inline Event readEvent(Json &json, const QDateTime &now)
{
    const Reader r(json, "事件", kEventKeys);
    Event e;
    e.id = r.requiredInteger(eId);
    e.title = r.text(eTitle).value_or(QString());
    e.category = r.integer(eCategory);
    e.description = r.text(eDescription).value_or(QString());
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
    // Reminder configs are optional; when present, each element goes through readConfig, so one
    // malformed config fails the whole event.
    if (const Json *configs = r.arrayOfObjects(eReminderConfigs)) {
        QList<ReminderConfig> list;
        list.reserve(qsizetype(configs->size()));
        for (const Json &c : *configs)
            list.append(readConfig(c));
        e.reminderConfigs = std::move(list);
    }
    if (const Json *custom = r.arrayOfObjects(eCustomDataList)) {
        // The custom entries are moved out of the document instead of copied, so the document must
        // not be read for them afterwards.
        Json &entries = const_cast<Json &>(*custom);
        e.customDataList = QList<Json>(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    }
    // When any of the three solar parts is missing, the date falls back to January 1 of the
    // current year.
    e.solarDate = e.solarYear && e.solarMonth && e.solarDay ? rolledDate(*e.solarYear, *e.solarMonth, *e.solarDay)
                                                            : QDate(now.date().year(), 1, 1);
    // Only future dates get a count; otherwise daysUntil keeps its default. Integer division
    // floors, so a date tomorrow seen at 18:00 is 6 hours away and gives 0 days.
    if (e.solarDate.isValid() && e.solarDate > now.date()) {
        const qint64 ms = localMidnightMSecs(e.solarDate) - now.toMSecsSinceEpoch();
        e.daysUntil = ms > 0 ? ms / (24 * 3600 * 1000) : 0;
    }
    return e;
}

// ---- the body: decoded through its text, then the page read from the document ----

inline Json decodeBody(const HttpResponse &response)
{
    QString reason;
    // The reason text filled in by parseJson is dropped; every parse failure throws the same
    // generic Format message.
    if (auto json = parseJson(response.text(), &reason))
        return std::move(*json);
    throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
}

[[noreturn]] inline void wrongShape(const QString &what)
{
    throw Failure(QStringLiteral("服务器返回的数据格式错误: ") + what, Failure::Kind::Format);
}

inline QList<Event> eventsOf(Json &array, qsizetype maxItems = 100)
{
    // The count is checked before any element is read, so an oversized page fails without building
    // any events.
    if (qsizetype(array.size()) > maxItems)
        wrongShape(QStringLiteral("条目数量 %1 远超请求的数量").arg(array.size()));
    const QDateTime now = Event::readingMoment();
    QList<Event> events;
    events.reserve(qsizetype(array.size()));
    for (Json &element : array)
        events.append(readEvent(element, now));
    return events;
}

inline EventListPage readPage(Json &data)
{
    EventListPage result;
    // The paged form reads events from "content". Missing or null hasNext and totalElements read
    // as false and 0, and any other wrong type fails.
    if (data.is_object() && data.contains("content")) {
        Json &content = data["content"];
        if (!content.is_array())
            wrongShape(QStringLiteral("content 不是数组"));
        const Json &hasNext = data.contains("hasNext") ? data["hasNext"] : Json();
        if (!hasNext.is_null() && !hasNext.is_boolean())
            wrongShape(QStringLiteral("hasNext 不是布尔值"));
        const Json &total = data.contains("totalElements") ? data["totalElements"] : Json();
        if (!total.is_null() && !total.is_number_integer())
            wrongShape(QStringLiteral("totalElements 不是整数"));
        result.events = eventsOf(content);
        result.hasNext = hasNext.is_boolean() && hasNext.get<bool>();
        result.totalElements = total.is_number_integer() ? total.get<qint64>() : 0;
    } else if (data.is_array()) {
        result.events = eventsOf(data);
        result.hasNext = result.events.size() >= 10;
        result.totalElements = result.events.size();
    }
    return result;
}


// ---- the console line of a body: the masking scan ran on every body ----

inline bool isSecretKey(QStringView key)
{
    // The match is exact and case-sensitive, so "Token" or "user_password" are left visible.
    static const std::array<QStringView, 9> keys = {
        u"token",       u"accessToken", u"refreshToken", u"access_token",     u"refresh_token",
        u"password",    u"newPassword", u"oldPassword",  u"verificationCode",
    };
    for (QStringView k : keys) {
        if (k == key)
            return true;
    }
    return false;
}

inline bool isSpace(QChar c)
{
    // These are the four whitespace characters JSON allows between tokens.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The index just past the string that opens at `open` (a '"'), or the text's end when it never closes.
inline qsizetype stringEnd(const QString &text, qsizetype open)
{
    qsizetype i = open + 1;
    while (i < text.size()) {
        const QChar c = text[i];
        // A backslash skips the character after it, so an escaped quote such as \" does not end
        // the string.
        if (c == u'\\')
            i += 2;
        else if (c == u'"')
            return i + 1;
        else
            ++i;
    }
    return text.size();
}

inline QString maskSecrets(const QString &jsonText)
{
    // A scanner, not a regular expression: the engine's backtracking gave up on values of
    // some ten thousand characters and then left them in the clear.
    QString out;
    qsizetype copied = 0; // jsonText[copied, i) is still to be appended
    qsizetype i = 0;
    const qsizetype n = jsonText.size();
    while (i < n) {
        // Only quotes matter here. A string that is not a secret key resumes the scan at its end,
        // so a value string is skipped whole and quotes inside strings never start a new key.
        if (jsonText[i] != u'"') {
            ++i;
            continue;
        }
        const qsizetype keyEnd = stringEnd(jsonText, i);
        // For an unterminated string, keyEnd - i - 2 can be negative, so the length is clamped to
        // zero.
        const QStringView key = QStringView(jsonText).mid(i + 1, std::max<qsizetype>(0, keyEnd - i - 2));
        qsizetype j = keyEnd;
        while (j < n && isSpace(jsonText[j]))
            ++j;
        // Any string followed by a colon counts as a key, at any depth. A secret key still nested
        // inside a string value is not seen.
        if (j >= n || jsonText[j] != u':' || !isSecretKey(key)) {
            i = keyEnd;
            continue;
        }
        ++j;
        while (j < n && isSpace(jsonText[j]))
            ++j;
        qsizetype valueEnd = j;
        // A string value is replaced quote to quote, escapes included. Other values run until
        // whitespace, a comma or a closing bracket, so {"password":123} becomes
        // {"password":"***"}.
        if (j < n && jsonText[j] == u'"') {
            valueEnd = stringEnd(jsonText, j);
        } else {
            while (valueEnd < n && !isSpace(jsonText[valueEnd]) && jsonText[valueEnd] != u','
                   && jsonText[valueEnd] != u'}' && jsonText[valueEnd] != u']')
                ++valueEnd;
            // A null value is left as it stands, so the line still shows that the field was empty.
            if (QStringView(jsonText).mid(j, valueEnd - j) == u"null")
                valueEnd = j; // nothing to hide
        }
        if (valueEnd > j) {
            out.append(QStringView(jsonText).mid(copied, j - copied));
            out.append(u"\"***\"");
            copied = valueEnd;
        }
        // The scan resumes past the value whether or not it was masked. std::max keeps progress
        // when the value was empty or null.
        i = std::max(valueEnd, j);
    }
    // When nothing was masked, the input is returned as it stands without building a copy.
    if (copied == 0)
        return jsonText;
    out.append(QStringView(jsonText).mid(copied));
    return out;
}

} // namespace baseline
