#pragma once
// JSON with insertion order and exact integer typing, and the conversions to Qt text.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <optional>

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &s)
{
    return s.toStdString();
}

inline QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Compact JSON text; invalid UTF-8 inside strings is replaced instead of throwing.
inline QString jsonText(const Json &j)
{
    return fromStd(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

inline QByteArray jsonBytes(const Json &j)
{
    const std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Parses text as JSON; nullopt (with the decoder's reason in *error) when it is not JSON.
inline std::optional<Json> parseJson(const QString &text, QString *error = nullptr)
{
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// The "message" member of an error body as text; nullopt when the body is not an object
// or the member is missing or null.
inline std::optional<QString> messageMember(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find("message");
    if (it == body.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? fromStd(it->get<std::string>()) : jsonText(*it);
}
