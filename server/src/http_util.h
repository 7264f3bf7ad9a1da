/*
 * Reads and checks request input for the route handlers and writes their JSON answers. The body,
 * member and query readers report bad input by throwing HttpError with status 400 instead of
 * returning a flag, so a handler can call them in a row and let the first error end the request.
 * The UTF-8 and phone checks only return a bool and leave the answer to the caller.
 */
#pragma once
// Small helpers shared by the route files: JSON answers, body and query parsing.
#include "core.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mirelune::http {

using Json = nlohmann::ordered_json;

inline void reply(httplib::Response &res, int status, const Json &j) {
    res.status = status;
    // Compact output with no ASCII escaping; invalid UTF-8 inside a string is replaced instead of
    // making dump throw while the reply is being written.
    res.set_content(j.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

inline void replyMessage(httplib::Response &res, int status, const std::string &message) {
    reply(res, status, Json{{"message", message}});
}

// The body as a JSON object; anything else is the caller's mistake.
inline Json bodyObject(const httplib::Request &req) {
    // An empty body is refused before parsing, so it gets its own message instead of the parse
    // error.
    if (req.body.empty()) throw HttpError(400, "请求体不能为空");
    Json j;
    try {
        j = Json::parse(req.body);
    } catch (const std::exception &) {
        throw HttpError(400, "请求体不是有效的JSON");
    }
    if (!j.is_object()) throw HttpError(400, "请求体必须是JSON对象");
    return j;
}

// Every member's key is compared with each allowed name, and the first key not listed is named in
// the 400.
inline void onlyKeys(const Json &o, std::initializer_list<const char *> allowed) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char *a : allowed) ok = ok || it.key() == a;
        if (!ok) throw HttpError(400, "请求包含不支持的字段: " + it.key());
    }
}

// A text member; absent or null gives nullopt, another type is refused.
inline std::optional<std::string> optText(const Json &o, const char *k) {
    if (!o.contains(k) || o[k].is_null()) return std::nullopt;
    if (!o[k].is_string()) throw HttpError(400, std::string("字段类型错误: ") + k + " 应为文本");
    return o[k].get<std::string>();
}

inline std::string text(const Json &o, const char *k, const std::string &missingMessage) {
    auto v = optText(o, k);
    if (!v) throw HttpError(400, missingMessage);
    return *v;
}

inline int64_t intParam(const httplib::Request &req, const char *name, std::optional<int64_t> dflt, int64_t lo,
                        int64_t hi) {
    // A parameter that is present but empty counts as absent, so "?limit=" takes the default.
    if (!req.has_param(name) || req.get_param_value(name).empty()) {
        if (dflt) return *dflt;
        throw HttpError(400, std::string("缺少参数: ") + name);
    }
    const std::string v = req.get_param_value(name);
    size_t used = 0;
    long long x = 0;
    try {
        x = std::stoll(v, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    // used must cover the whole string, so "12abc" fails; a throwing stoll leaves used at 0, which
    // fails too. The bounds are inclusive.
    if (used != v.size() || v.size() > 12 || x < lo || x > hi) throw HttpError(400, std::string("参数无效: ") + name);
    return x;
}

inline bool boolParam(const httplib::Request &req, const char *name, bool dflt) {
    if (!req.has_param(name)) return dflt;
    const std::string v = req.get_param_value(name);
    // Only the exact lowercase words are accepted; "True", "1" or an empty value give 400.
    if (v == "true") return true;
    if (v == "false") return false;
    throw HttpError(400, std::string("参数无效: ") + name);
}

inline bool matchesPhone(const std::string &s) {
    if (s.size() != 11 || s[0] != '1' || s[1] < '3' || s[1] > '9') return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

inline bool allDigits(const std::string &s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without NUL.
inline bool validUtf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        else return false;
        // All n continuation bytes must lie inside the string, so a sequence cut short at the end
        // fails.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong three- and four-byte forms, UTF-16 surrogates and values past U+10FFFF are
        // refused; the lead range C2..DF already rules out two-byte overlongs. For C3 A9, cp =
        // 0x03 << 6 | 0x29 = 0xE9.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

inline size_t utf8Length(const std::string &s) {
    size_t n = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx), which is the code point count
    // of valid input: a 6-byte string of two three-byte characters gives 2.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace mirelune::http
