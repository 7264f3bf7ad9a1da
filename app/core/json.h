#pragma once
// JSON with insertion order and exact integer typing, and the conversions to Qt text.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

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

// Deeper nesting than any answer of this API needs; a document nested deeper is refused before
// it is built (deep documents overflow the stack when copied or written out).
inline constexpr int kMaxJsonDepth = 64;

// Whether the brackets of JSON text nest at most maxDepth deep (strings skipped); one pass.
inline bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Parses UTF-8 JSON text; nullopt (with the decoder's reason in *error) when it is not JSON or
// nests deeper than kMaxJsonDepth.
inline std::optional<Json> parseJsonUtf8(std::string_view text, QString *error = nullptr)
{
    if (!jsonDepthWithin(text)) {
        if (error)
            *error = QStringLiteral("nesting deeper than %1 levels").arg(kMaxJsonDepth);
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

inline std::optional<Json> parseJson(const QString &text, QString *error = nullptr)
{
    const QByteArray utf8 = text.toUtf8();
    return parseJsonUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), error);
}
