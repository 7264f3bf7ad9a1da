/*
 * Reads and writes the User record as JSON. Both fromJson overloads end in the JsonValue one: a
 * Json tree is wrapped in a JsonDocument and read from its root. Members are read through small
 * helpers that treat an absent key and a null value alike. Those helpers raise Failure of kind
 * Format for a member of the wrong kind or a date that does not parse. toJson writes every field
 * back, with null for each absent optional, and copyWith gives an edited copy.
 */
#include "user.h"

#include "date_time_text.h"
#include "failure.h"


namespace {

// Absent and null read alike; of repeated keys the last counts.
std::optional<JsonValue> member(const JsonValue &json, const char *key)
{
    // With repeated keys, find decides which one is returned; the only change made here is that a
    // present null becomes nullopt, so callers handle one "no value" case.
    auto value = json.find(key);
    if (value && value->isNull())
        return std::nullopt;
    return value;
}

std::optional<QString> optionalText(const JsonValue &json, const char *key)
{
    const auto value = member(json, key);
    if (!value)
        return std::nullopt;
    // A present member of another kind is an error, not an absent one: "email": 5 raises, while
    // "email": null gives nullopt.
    if (!value->isString())
        throw Failure(QStringLiteral("用户数据格式错误: %1 不是文本").arg(QLatin1String(key)), Failure::Kind::Format);
    return value->text();
}

std::optional<QDateTime> optionalDate(const JsonValue &json, const char *key)
{
    const auto text = optionalText(json, key);
    if (!text)
        return std::nullopt;
    // The text has already passed optionalText, so a date member that is a number fails there, and
    // a string that parseIsoDateTime rejects fails here.
    auto moment = parseIsoDateTime(*text);
    if (!moment)
        throw Failure(QStringLiteral("用户数据格式错误: %1 不是有效的日期时间").arg(QLatin1String(key)), Failure::Kind::Format);
    return moment;
}

} // namespace

User User::fromJson(const Json &json)
{
    return fromJson(JsonDocument::from(json).root());
}

User User::fromJson(const JsonValue &json)
{
    if (!json.isObject())
        throw Failure(QStringLiteral("用户数据格式错误"), Failure::Kind::Format);
    User user;
    // "id" is preferred over "userId" when both hold a value; with neither, user.id stays 0. For
    // example, {"userId": 7} gives id 7, and {"id": null, "userId": 7} also gives 7.
    const char *idKey = member(json, "id") ? "id" : member(json, "userId") ? "userId" : nullptr;
    if (idKey) {
        const JsonValue id = *member(json, idKey);
        // Only an integer is accepted, so 7.5 or "7" raises instead of being rounded or converted.
        if (!id.isInteger())
            throw Failure(QStringLiteral("用户数据格式错误: %1 不是整数").arg(QLatin1String(idKey)), Failure::Kind::Format);
        user.id = id.saturatedInt64();
    }
    const auto username = optionalText(json, "username");
    // An empty username falls back to "name": {"username": "", "name": "Li"} gives "Li". With
    // neither member present, username is an empty string.
    if (username && !username->isEmpty())
        user.username = *username;
    else
        user.username = optionalText(json, "name").value_or(QString());
    user.email = optionalText(json, "email");
    user.phone = optionalText(json, "phone");
    user.avatar = optionalText(json, "avatar");
    user.createdAt = optionalDate(json, "createdAt");
    user.updatedAt = optionalDate(json, "updatedAt");
    return user;
}

Json User::toJson() const
{
    // An absent optional is written as JSON null rather than left out, so every key is always
    // present in the output.
    auto textOrNull = [](const std::optional<QString> &v) { return v ? Json(toStd(*v)) : Json(nullptr); };
    auto dateOrNull = [](const std::optional<QDateTime> &v) { return v ? Json(toStd(isoDateTimeText(*v))) : Json(nullptr); };
    Json json = Json::object();
    json["id"] = id;
    json["username"] = toStd(username);
    json["email"] = textOrNull(email);
    json["phone"] = textOrNull(phone);
    json["avatar"] = textOrNull(avatar);
    json["createdAt"] = dateOrNull(createdAt);
    json["updatedAt"] = dateOrNull(updatedAt);
    return json;
}

// The username is always replaced. The email is replaced only when newEmail holds a value, so the
// default nullopt keeps the old email; this call cannot make the email absent.
User User::copyWith(const QString &newUsername, const std::optional<QString> &newEmail) const
{
    User copy = *this;
    copy.username = newUsername;
    if (newEmail)
        copy.email = newEmail;
    return copy;
}
