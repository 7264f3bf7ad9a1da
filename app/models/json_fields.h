#pragma once
// Strict readers for the members of one JSON object, shared by the event-data records.
// Absent and null read alike; a member of another kind raises Failure (kind Format)
// naming the record and the member.
#include "date_time_text.h"
#include "failure.h"
#include "json.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>

namespace json_fields {

class Reader
{
public:
    // what: the record's name in messages ("事件", "提醒记录", ...).
    Reader(const Json &object, const char *what)
        : m_object(object)
        , m_what(what)
    {
        if (!object.is_object())
            throw Failure(QStringLiteral("%1数据格式错误: 不是JSON对象").arg(QString::fromUtf8(what)), Failure::Kind::Format);
    }

    // nullptr when the member is absent or null.
    const Json *find(const char *key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    [[noreturn]] void fail(const char *key, const char *problem) const
    {
        throw Failure(QStringLiteral("%1数据格式错误: %2 %3")
                          .arg(QString::fromUtf8(m_what), QLatin1String(key), QString::fromUtf8(problem)),
                      Failure::Kind::Format);
    }

    // A JSON integer (no fraction) within 64 bits.
    std::optional<qint64> integer(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                fail(key, "超出整数范围");
            return qint64(u);
        }
        if (!v->is_number_integer())
            fail(key, "不是整数");
        return v->get<qint64>();
    }

    qint64 requiredInteger(const char *key) const
    {
        if (!find(key))
            fail(key, "缺失");
        return *integer(key);
    }

    // Any JSON number, cut to its integer part; beyond 64 bits it saturates.
    std::optional<qint64> truncatedNumber(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
        }
        if (v->is_number_integer())
            return v->get<qint64>();
        if (!v->is_number_float())
            fail(key, "不是数字");
        const double d = std::trunc(v->get<double>());
        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }

    std::optional<QString> text(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            fail(key, "不是文本");
        return fromStd(v->get_ref<const std::string &>());
    }

    std::optional<bool> boolean(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_boolean())
            fail(key, "不是布尔值");
        return v->get<bool>();
    }

    std::optional<QDateTime> dateTime(const char *key) const
    {
        const auto t = text(key);
        if (!t)
            return std::nullopt;
        auto moment = parseIsoDateTime(*t);
        if (!moment)
            fail(key, "不是有效的日期时间");
        return moment;
    }

    // An array whose elements are all objects.
    const Json *arrayOfObjects(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return nullptr;
        if (!v->is_array())
            fail(key, "不是数组");
        for (const Json &element : *v) {
            if (!element.is_object())
                fail(key, "的元素不是对象");
        }
        return v;
    }

private:
    const Json &m_object;
    const char *m_what;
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

// What QML reads for an optional field: the value, or null.
template<typename T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace json_fields
