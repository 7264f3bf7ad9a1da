#pragma once
// Strict readers for the members of one decoded JSON object, shared by the event-data records.
// One pass over the object files each declared member under its index; the record then
// reads its fields by index (an enum in the order of its key set).
// Absent and null read alike; a member of another kind raises Failure (kind Format)
// naming the record and the member.
#include "failure.h"
#include "iso_date_time.h"
#include "json.h"
#include "json_document.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace json_fields {

// The member names a record reads, with a small open-addressing table built at compile time,
// so that filing a member costs one hash and usually one comparison.
template<size_t N>
class KeySet
{
public:
    static_assert(N < 64, "the table holds fewer than 64 keys");

    consteval KeySet(const std::array<std::string_view, N> &keys)
        : m_keys(keys)
    {
        for (auto &slot : m_table)
            slot = kEmpty;
        for (size_t i = 0; i < N; ++i) {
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
        for (size_t h = hash(key) & kMask;; h = (h + 1) & kMask) {
            const quint8 i = m_table[h];
            if (i == kEmpty)
                return N;
            if (m_keys[i] == key)
                return i;
        }
    }

private:
    static constexpr size_t kMask = 63;
    static constexpr quint8 kEmpty = 0xFF;

    // Length and three letters tell the record keys apart well enough; probing does the rest.
    static constexpr size_t hash(std::string_view key)
    {
        if (key.empty())
            return 0;
        return key.size() * 131 + quint8(key.front()) * 7 + quint8(key.back()) * 3 + quint8(key[key.size() / 2]);
    }

    std::array<std::string_view, N> m_keys;
    std::array<quint8, kMask + 1> m_table{};
};

template<size_t N>
class Reader
{
public:
    // what: the record's name in messages ("事件", "提醒记录", ...); keys: the members read.
    Reader(JsonValue object, const char *what, const KeySet<N> &keys)
        : m_what(what)
        , m_keys(keys)
    {
        if (!object.isObject())
            throw Failure(QStringLiteral("%1数据格式错误: 不是JSON对象").arg(QString::fromUtf8(what)), Failure::Kind::Format);
        // Of several members with one key the last counts, a null one too.
        for (const JsonValue::Members::Member m : object.members()) {
            const size_t i = m_keys.find(m.key);
            if (i < N)
                m_values[i] = m.value;
        }
    }

    // nullptr when the member is absent or null.
    const JsonValue *find(size_t key) const { return m_values[key].isNull() ? nullptr : &m_values[key]; }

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
        const JsonValue *v = find(key);
        if (!v)
            return std::nullopt;
        switch (v->type()) {
        case JsonValue::Type::Integer: return v->int64();
        case JsonValue::Type::Unsigned:
            if (v->uint64() > std::uint64_t(std::numeric_limits<qint64>::max()))
                fail(key, "超出整数范围");
            return qint64(v->uint64());
        default: fail(key, "不是整数");
        }
    }

    qint64 requiredInteger(size_t key) const
    {
        if (!find(key))
            fail(key, "缺失");
        return *integer(key);
    }

    // Any JSON number, cut to its integer part; beyond 64 bits it saturates.
    std::optional<qint64> truncatedNumber(size_t key) const
    {
        const JsonValue *v = find(key);
        if (!v)
            return std::nullopt;
        switch (v->type()) {
        case JsonValue::Type::Integer: return v->int64();
        case JsonValue::Type::Unsigned: {
            const std::uint64_t u = v->uint64();
            return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
        }
        case JsonValue::Type::Float: {
            const double d = std::trunc(v->float64());
            // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
            if (d >= 9223372036854775808.0)
                return std::numeric_limits<qint64>::max();
            if (d < -9223372036854775808.0)
                return std::numeric_limits<qint64>::min();
            return qint64(d);
        }
        default: fail(key, "不是数字");
        }
    }

    std::optional<QString> text(size_t key) const
    {
        const JsonValue *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->isString())
            fail(key, "不是文本");
        return v->text();
    }

    std::optional<bool> boolean(size_t key) const
    {
        const JsonValue *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->isBoolean())
            fail(key, "不是布尔值");
        return v->boolean();
    }

    std::optional<IsoDateTime> dateTime(size_t key) const
    {
        const JsonValue *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->isString())
            fail(key, "不是文本");
        auto moment = IsoDateTime::parse(v->string());
        if (!moment)
            fail(key, "不是有效的日期时间");
        return moment;
    }

    // An array whose elements are all objects.
    const JsonValue *arrayOfObjects(size_t key) const
    {
        const JsonValue *v = find(key);
        if (!v)
            return nullptr;
        if (!v->isArray())
            fail(key, "不是数组");
        for (const JsonValue element : v->elements()) {
            if (!element.isObject())
                fail(key, "的元素不是对象");
        }
        return v;
    }

private:
    const char *m_what;
    const KeySet<N> &m_keys;
    std::array<JsonValue, N> m_values{};
};

template<typename T>
Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

inline Json orNull(const std::optional<QString> &value)
{
    return value ? Json(toStd(*value)) : Json(nullptr);
}

// What QML reads for an optional field: the value, or null (an empty QVariant would read as undefined).
template<typename T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
}

inline QVariant variantOf(const std::optional<IsoDateTime> &value)
{
    return value ? QVariant(value->toDateTime()) : QVariant::fromValue(nullptr);
}

} // namespace json_fields
