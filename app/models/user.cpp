#include "user.h"

#include "date_time_text.h"
#include "failure.h"

namespace {

bool present(const Json &json, const char *key)
{
    return json.contains(key) && !json[key].is_null();
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    if (!present(json, key))
        return std::nullopt;
    if (!json[key].is_string())
        throw Failure(QStringLiteral("用户数据格式错误: %1 不是文本").arg(QLatin1String(key)), Failure::Kind::Format);
    return fromStd(json[key].get<std::string>());
}

std::optional<QDateTime> optionalDate(const Json &json, const char *key)
{
    const auto text = optionalText(json, key);
    if (!text)
        return std::nullopt;
    auto moment = parseIsoDateTime(*text);
    if (!moment)
        throw Failure(QStringLiteral("用户数据格式错误: %1 不是有效的日期时间").arg(QLatin1String(key)), Failure::Kind::Format);
    return moment;
}

} // namespace

User User::fromJson(const Json &json)
{
    if (!json.is_object())
        throw Failure(QStringLiteral("用户数据格式错误"), Failure::Kind::Format);
    User user;
    const char *idKey = present(json, "id") ? "id" : present(json, "userId") ? "userId" : nullptr;
    if (idKey) {
        if (!json[idKey].is_number_integer())
            throw Failure(QStringLiteral("用户数据格式错误: %1 不是整数").arg(QLatin1String(idKey)), Failure::Kind::Format);
        user.id = json[idKey].get<qint64>();
    }
    const auto username = optionalText(json, "username");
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

User User::copyWith(const QString &newUsername, const std::optional<QString> &newEmail) const
{
    User copy = *this;
    copy.username = newUsername;
    if (newEmail)
        copy.email = newEmail;
    return copy;
}
